// An active injector in an app that carries only some of the map classes, some of them
// without the selectors the table's rows send, on a device without the PlacesKit framework;
// more classes arrive after start.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "injector/Duskveil.h"
#include "injector/night_builders.h"
#include "platform/device/private_frameworks.h"
#include "platform/foundation/NSBundle.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/toolkits/citymaps.h"
#include "sim/maps/toolkits/google_maps.h"
#include "tests/injector/map_scenario.h"
#include "tests/injector/settings_files.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace duskveil;
using namespace duskveil::testing;
using objc::make;
using objc::Ref;
using objc::send;

constexpr const char* kAppPath = "/Applications/PartialTest.app";
constexpr const char* kAppIdentifier = "com.example.partial";

// The app's own classes of three of the table's names, without the night-mode selectors.
std::mutex callsMutex;
// Guarded by callsMutex; recordCall adds to it and takeAppCalls empties it.
std::vector<std::string> appCalls;
void recordCall(id, SEL cmd) {
    std::lock_guard lock(callsMutex);
    appCalls.push_back(sel_getName(cmd));
}
// Takes the list and leaves an empty one under a single lock, so no call is lost between reading
// and clearing, and the next take sees only later calls.
std::vector<std::string> takeAppCalls() {
    std::lock_guard lock(callsMutex);
    return std::exchange(appCalls, {});
}

// Gives each name a plain NSObject subclass with one recording method. The method is the one the
// injector replaces; the selectors that its replacement would send are left out.
void registerAppOwnClasses() {
    for (auto [name, selector] : {std::pair{"MKMapView", "layoutSubviews"},
                                  std::pair{"AZVectorMapViewController", "viewDidLoad"},
                                  std::pair{"GMSTilesEntityProvider", "updateGlobalMapStyle"}}) {
        Class cls =
            objc::registerClass(name, NSObject::staticClass(), objc::factoryFor<NSObject>());
        objc::addMethod<void>(cls, selector, recordCall);
    }
}

const std::vector<std::string> kLateClasses = {"HSIMapView", "MGLMapView", "TACitymapsMapView"};

// Runs once for the whole program, so the tests below share one start of the injector and one set
// of registered classes. What a test registers stays registered for those after it.
class StartedApp : public ::testing::Environment {
  public:
    // The order matters: the device root, the bundle and the settings must be in place before
    // injectorInit reads them, and a class must be registered before it to be hooked. Both
    // "enabled" and the per-app key are set, since the injector stays out of an app that lacks the
    // latter.
    void SetUp() override {
        root_ = std::make_unique<sim::testing::TempRoot>();
        // The fresh root may come with the framework, so it is removed here to play a device
        // without it.
        std::filesystem::remove_all(root_->host(std::string(device::kPlacesKitPath)));
        std::filesystem::create_directories(root_->host(kAppPath));
        writePlist(std::string(kAppPath) + "/Info.plist",
                   {{"CFBundleIdentifier", NSString::string(kAppIdentifier)}});
        ::setenv(foundation::kMainBundleVariable, kAppPath, 1);
        writePlist(kSettingsPath,
                   {{"enabled", yes()}, {std::string(kPerAppKeyPrefix) + kAppIdentifier, yes()}});

        registerAppOwnClasses();
        sim::maps::registerMapClass("GMSMapView");  // but not GMSMapStyle
        injectorInit();
        sim::maps::registerMapClasses(kLateClasses);  // after start, as a framework loaded later
    }

  private:
    std::unique_ptr<sim::testing::TempRoot> root_;
};
// The initializer runs before main, which registers the environment in time for the test run.
// Googletest takes ownership of the object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new StartedApp);

TEST(PartialApp, RowsWhoseSelectorsTheClassLacksSendNothingAndCrashNothing) {
    ASSERT_TRUE(nightModeOn());
    auto mapView = objc::createInstance(objc_getClass("MKMapView"));
    send<void>(mapView, "layoutSubviews");  // sends _setShowsNightMode:, which the class lacks
    EXPECT_FALSE(send<BOOL>(mapView, "showsNightMode")) << "an unknown selector answers NO";
    send<void>(objc::createInstance(objc_getClass("AZVectorMapViewController")), "viewDidLoad");
    send<void>(objc::createInstance(objc_getClass("GMSTilesEntityProvider")),
               "updateGlobalMapStyle");
    // Each app method appears once and in call order, which shows that the replacement still calls
    // the original when the class lacks the selector it wants to send.
    EXPECT_EQ(takeAppCalls(),
              (std::vector<std::string>{"layoutSubviews", "viewDidLoad", "updateGlobalMapStyle"}));
}

TEST(PartialApp, WithoutPlacesKitThePlacesMapIsAbsentAndTheOtherEntriesAreInstalled) {
    EXPECT_EQ(objc_getClass("PXPlacesMapView"), nullptr);
    // GMSMapView is hooked although GMSMapStyle was not registered at start: installing the
    // override does not depend on the style class.
    EXPECT_TRUE(sim::maps::isReplaced("GMSMapView", "setMapStyle:"));
}

TEST(PartialApp, AClassLoadedAfterStartIsNeverHooked) {
    ASSERT_TRUE(nightModeOn());
    for (const auto& entry : hookTable()) {
        // Only the rows for the late classes are of interest; rows for classes present at start
        // may well be replaced.
        if (std::find(kLateClasses.begin(), kLateClasses.end(), entry.className) ==
            kLateClasses.end()) {
            continue;
        }
        EXPECT_FALSE(sim::maps::isReplaced(entry.className, entry.selector))
            << entry.className << " " << entry.selector;
    }
    auto citymaps = make<sim::maps::TACitymapsMapView>();
    send<void>(citymaps, "layoutSubviews");
    // Night mode is on, so a hooked layoutSubviews would have left a filter name here.
    EXPECT_TRUE(citymaps->layerFilterNames().empty()) << "it behaves as its own class does";
}

TEST(PartialApp, TheStyleClassIsLookedUpAgainUntilItIsFound) {
    // Night mode must be on, or the missing style below would prove nothing about the class
    // lookup.
    ASSERT_TRUE(nightModeOn());
    auto view = make<sim::maps::GMSMapView>();
    EXPECT_FALSE(send<Ref<objc::Object>>(view, "mapStyle")) << "no style class: no night style";
    send<void>(view, "willMoveToSuperview:", nil);
    // The override still sends setMapStyle:, with null because no style could be built, and then
    // passes the move on to the original.
    EXPECT_EQ(callsOf(*view), "setMapStyle: (null) | willMoveToSuperview: (null)");
    EXPECT_EQ(nightModeState.mapStyleClass.load(), nullptr) << "a failed lookup stores none";

    // From here the same view gets a style without a restart, because the earlier failure was not
    // remembered. The class stays registered for the rest of the program, so the checks for its
    // absence must come first.
    sim::maps::registerMapClass("GMSMapStyle");
    EXPECT_EQ(objc::describe(send<Ref<objc::Object>>(view, "mapStyle")), "<GMSMapStyle: 21 rules>");
    EXPECT_EQ(nightModeState.mapStyleClass.load(), objc_getClass("GMSMapStyle"));
}

}  // namespace
