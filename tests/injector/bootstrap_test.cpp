// injectorInit's steps in this process, on tables of the test's own: what an inert library
// leaves alone, and what an active one does with an empty table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <thread>
#include <vector>

#include "injector/Duskveil.h"
#include "injector/bootstrap.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/corefoundation/NotifyFolder.h"
#include "platform/foundation/NSBundle.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/stand_in.h"
#include "tests/fixtures/delivery_thread.h"
#include "tests/injector/settings_files.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace duskveil;
using namespace duskveil::testing;
using namespace std::chrono_literals;

constexpr const char* kAppPath = "/Applications/BootstrapTest.app";
constexpr const char* kAppIdentifier = "com.example.bootstrap";
const std::string kPerAppKey = std::string(kPerAppKeyPrefix) + kAppIdentifier;

// A class of the test's own, with one entry in the test's table.
int refreshes = 0;
void refresh(id, SEL) {
    ++refreshes;
}
substrate::Imp<void> previousRefresh;
void replacedRefresh(id self, SEL cmd) {
    previousRefresh(self, cmd);
}

// The notifications this process has seen, so a test knows a post has been delivered here.
std::atomic<int> delivered{0};
void countDelivery(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    delivered.fetch_add(1);
}

// One device root for the whole process: the notification centre joins the root that is
// current when an observer is added.
class DeviceRoot : public ::testing::Environment {
  public:
    void SetUp() override { root_ = std::make_unique<sim::testing::TempRoot>(); }
    void TearDown() override { root_.reset(); }

  private:
    std::unique_ptr<sim::testing::TempRoot> root_;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new DeviceRoot);

class Bootstrap : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(*device::hostPath(kAppPath));
        writePlist(std::string(kAppPath) + "/Info.plist",
                   {{"CFBundleIdentifier", NSString::string(kAppIdentifier)}});
        ::setenv(foundation::kMainBundleVariable, kAppPath, 1);
        sim::maps::registerMapClasses(sim::maps::appMapClassNames());
        Class probe = objc::registerClass("BootstrapProbe", NSObject::staticClass());
        objc::addMethod<void>(probe, "refresh", refresh);
        static bool observing = [] {
            CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                            countDelivery,
                                            NSString::string(kSettingsChangedNotification), nullptr,
                                            CFNotificationSuspensionBehaviorCoalesce);
            return true;
        }();
        (void)observing;
    }
    void TearDown() override {
        nightModeState.nightMode.store(false);
        nightModeState.followNoctis.store(false);
    }

    // Posts the change notification and waits until this process has had it delivered and
    // its delivery thread waits again, having run every observer of the process.
    static void postAndSettle() {
        const auto delivery = testing_support::DeliveryThread::waitingIn(::getpid());
        ASSERT_TRUE(delivery) << "the delivery thread waits for the post";
        int before = delivered.load();
        CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                             NSString::string(kSettingsChangedNotification),
                                             nullptr, nullptr, true);
        for (int i = 0; i < 500 && delivered.load() == before; ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_GT(delivered.load(), before) << "the notification was delivered";
        ASSERT_TRUE(delivery->wokeAndWaitsAgain());
    }

    static bool nightModeBecomes(bool wanted) {
        for (int i = 0; i < 500; ++i, std::this_thread::sleep_for(10ms)) {
            if (nightModeState.nightMode.load() == wanted) return true;
        }
        return false;
    }

    static std::vector<HookEntry> probeTable() {
        return {hook("BootstrapProbe", "refresh", replacedRefresh, previousRefresh)};
    }
};

// The sockets in the change notification's folder: one per observation on the device.
std::ptrdiff_t socketsObservingTheChange() {
    std::error_code error;
    std::filesystem::directory_iterator folder(
        corefoundation::detail::notifyFolderFor(kSettingsChangedNotification), error);
    return error ? 0 : std::distance(folder, {});
}

enum class File { Absent, Garbage, Written };

struct GateCase {
    const char* what;
    File file;
    std::string perAppKey;  // empty: none
    bool perAppValue;
};

TEST_F(Bootstrap, AnInertLibraryLoadsObservesAndReplacesNothing) {
    const GateCase cases[] = {
        {"no settings file", File::Absent, "", false},
        {"an unreadable settings file", File::Garbage, "", false},
        {"the per-app key absent", File::Written, "", false},
        {"the per-app key false", File::Written, kPerAppKey, false},
        {"the per-app key differing in case", File::Written, "Settings-com.example.Bootstrap",
         true},
        {"the per-app key as another app's", File::Written, "Settings-com.example.bootstrap2",
         true},
    };
    const auto table = probeTable();
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        removeFile(kSettingsPath);
        if (c.file == File::Garbage)
            std::filesystem::create_directory(*device::hostPath(kSettingsPath));
        if (c.file == File::Written) {
            if (c.perAppKey.empty()) {
                writePlist(kSettingsPath, {{"enabled", yes()}});
            } else {
                writePlist(kSettingsPath,
                           {{"enabled", yes()}, {c.perAppKey, c.perAppValue ? yes() : no()}});
            }
        }
        const std::ptrdiff_t observations = socketsObservingTheChange();
        injectorInit(table);
        EXPECT_FALSE(nightModeState.nightMode.load()) << "the settings were not read";
        EXPECT_FALSE(previousRefresh) << "nothing was replaced";
        EXPECT_EQ(objc_getClass("PXPlacesMapView"), nullptr) << "PlacesKit was not loaded";

        std::filesystem::remove_all(*device::hostPath(kSettingsPath));
        writePlist(kSettingsPath, {{"enabled", yes()}});
        postAndSettle();
        EXPECT_FALSE(nightModeState.nightMode.load()) << "no observer reloads the settings";
        EXPECT_EQ(socketsObservingTheChange(), observations) << "no observation was added";
    }
}

TEST_F(Bootstrap, AnActiveLibraryWithAnEmptyTableReloadsAndChangesNoMethod) {
    writePlist(kSettingsPath, {{"enabled", yes()}, {kPerAppKey, yes()}});
    injectorInit({});
    EXPECT_TRUE(nightModeState.nightMode.load()) << "the first reload ran";
    EXPECT_NE(objc_getClass("PXPlacesMapView"), nullptr) << "PlacesKit was loaded";
    for (const auto& entry : hookTable()) {
        EXPECT_FALSE(sim::maps::isReplaced(entry.className, entry.selector))
            << entry.className << " " << entry.selector;
    }

    writePlist(kSettingsPath, {{"enabled", no()}, {kPerAppKey, yes()}});
    postAndSettle();
    EXPECT_TRUE(nightModeBecomes(false)) << "the observer reloaded the settings";
    writePlist(kSettingsPath, {{"enabled", yes()}});
    postAndSettle();
    EXPECT_TRUE(nightModeBecomes(true)) << "the per-app key is not read again";
}

// What an active start's steps have done by the end of each, as seen from outside: PlacesKit's
// class, the settings' night mode, an observation of the change notification, the probe's
// replacement.
struct StepsDone {
    bool placesKitLoaded = false;
    bool settingsRead = false;
    bool changeObserved = false;
    bool tableInstalled = false;
    bool operator==(const StepsDone&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StepsDone& done) {
    return out << "{PlacesKit " << done.placesKitLoaded << ", settings " << done.settingsRead
               << ", observed " << done.changeObserved << ", installed " << done.tableInstalled
               << "}";
}

struct StepTrace {
    std::ptrdiff_t observationsBefore = 0;
    std::vector<StepsDone> afterEachStep;
};

void recordStep(void* context) {
    auto* trace = static_cast<StepTrace*>(context);
    trace->afterEachStep.push_back({
        .placesKitLoaded = objc_getClass("PXPlacesMapView") != nullptr,
        .settingsRead = nightModeState.nightMode.load(),
        .changeObserved = socketsObservingTheChange() > trace->observationsBefore,
        .tableInstalled = static_cast<bool>(previousRefresh),
    });
}

// First the settings are read, then their change is observed, then the table is installed:
// a replacement never runs on settings not yet read, and no change made once replacements run
// goes unheard.
TEST_F(Bootstrap, AnActiveStartReadsTheSettingsThenObservesThenReplaces) {
    writePlist(kSettingsPath, {{"enabled", yes()}, {kPerAppKey, yes()}});
    ASSERT_FALSE(nightModeState.nightMode.load());
    ASSERT_FALSE(previousRefresh) << "the probe is not replaced yet";
    StepTrace trace;
    trace.observationsBefore = socketsObservingTheChange();
    injectorInit(probeTable(), recordStep, &trace);
    const std::vector<StepsDone> expected = {
        {.placesKitLoaded = true},
        {.placesKitLoaded = true, .settingsRead = true},
        {.placesKitLoaded = true, .settingsRead = true, .changeObserved = true},
        {.placesKitLoaded = true,
         .settingsRead = true,
         .changeObserved = true,
         .tableInstalled = true},
    };
    EXPECT_EQ(trace.afterEachStep, expected);
}

}  // namespace
