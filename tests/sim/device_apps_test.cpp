#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "sim/device/noctis_preferences.h"
#include "sim/device/simulated_apps.h"
#include "sim/device/system_apps.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;

TEST(SimulatedApps, InitInstallsEveryBuiltInAndSystemAppWithItsInfoPlist) {
    sim::testing::TempRoot root;
    std::vector<sim::SimulatedApp> installed = sim::installedApps();
    std::vector<sim::SimulatedApp> every = sim::builtInApps();
    every.insert(every.end(), sim::systemApps().begin(), sim::systemApps().end());
    ASSERT_EQ(installed.size(), every.size());
    for (const sim::SimulatedApp& app : every) {
        SCOPED_TRACE(app.name);
        std::optional<sim::SimulatedApp> found = sim::findInstalledApp(app.bundleId);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, app.name);
        EXPECT_EQ(found->urlSchemes, app.urlSchemes);
        EXPECT_EQ(found->mapClasses, app.mapClasses);
        EXPECT_EQ(found->onDemandFrameworks, app.onDemandFrameworks);
        // What the device's own bundle reader sees in the folder.
        objc::Ref<NSBundle> bundle = NSBundle::bundleWithPath(app.devicePath());
        ASSERT_TRUE(bundle);
        ASSERT_TRUE(bundle->bundleIdentifier());
        EXPECT_EQ(bundle->bundleIdentifier()->utf8(), app.bundleId);
        EXPECT_EQ(objc::describe(bundle->infoDictionary()->objectForKey("CFBundleExecutable")),
                  app.name);
        auto* types =
            objc::cast<NSArray>(bundle->infoDictionary()->objectForKey("CFBundleURLTypes"));
        ASSERT_TRUE(types);
        EXPECT_EQ(types->count(), 1u);
    }
    EXPECT_FALSE(sim::findInstalledApp("com.apple.maps")) << "bundle identifiers match exactly";

    // Every map class the injector knows is carried by some app (PlacesKit brings the Photos one).
    std::vector<std::string> carried;
    for (const auto& app : installed)
        carried.insert(carried.end(), app.mapClasses.begin(), app.mapClasses.end());
    for (const char* cls : {"MKMapView", "GMSMapView", "GMSTilesEntityProvider", "MGLMapView",
                            "HSIMapView", "TACitymapsMapView", "AZVectorMapViewController"}) {
        EXPECT_NE(std::find(carried.begin(), carried.end(), cls), carried.end()) << cls;
    }
    EXPECT_FALSE(fs::exists(root.host(std::string(duskveil::kNoctisSettingsPath))))
        << "Noctis is not installed";
}

// The apps a device starts with, as they were listed by hand before the catalogue listed
// them: the catalogue must keep giving exactly these.
TEST(SimulatedApps, TheBuiltInAppsAreTheCataloguesAppsWithTheirClasses) {
    struct Expected {
        const char* name;
        const char* bundleId;
        std::vector<std::string> schemes, mapClasses, onDemandFrameworks;
    };
    const std::vector<Expected> expected = {
        {"Maps", "com.apple.Maps", {"maps"}, {"MKMapView"}, {}},
        {"Photos",
         "com.apple.mobileslideshow",
         {"photos-redirect"},
         {},
         {"/System/Library/PrivateFrameworks/PlacesKit.framework"}},
        {"GoogleMaps",
         "com.google.Maps",
         {"comgooglemaps"},
         {"GMSMapView", "GMSMapStyle", "GMSTilesEntityProvider"},
         {}},
        {"MapboxApp", "com.mapbox.MapboxApp", {"mapboxapp"}, {"MGLMapView"}, {}},
        {"HSIMaps", "com.here.HSIMaps", {"hsimaps"}, {"HSIMapView"}, {}},
        {"Citymaps", "com.tripadvisor.Citymaps", {"citymaps"}, {"TACitymapsMapView"}, {}},
        {"VectorMaps", "com.azimut.VectorMaps", {"vectormaps"}, {"AZVectorMapViewController"}, {}},
    };
    const std::vector<sim::SimulatedApp>& apps = sim::builtInApps();
    ASSERT_EQ(apps.size(), expected.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(apps[i].name, expected[i].name);
        EXPECT_EQ(apps[i].bundleId, expected[i].bundleId);
        EXPECT_EQ(apps[i].urlSchemes, expected[i].schemes);
        EXPECT_EQ(apps[i].mapClasses, expected[i].mapClasses);
        EXPECT_EQ(apps[i].onDemandFrameworks, expected[i].onDemandFrameworks);
    }
}

TEST(SimulatedApps, InstallAppAddsAUrlSchemeHandler) {
    sim::testing::TempRoot root;
    ASSERT_TRUE(sim::installApp({"Tweetbot", "com.tapbots.Tweetbot", {"tweetbot"}, {}}));
    std::optional<sim::SimulatedApp> app = sim::findInstalledApp("com.tapbots.Tweetbot");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->urlSchemes, std::vector<std::string>{"tweetbot"});
    EXPECT_TRUE(fs::is_regular_file(root.host("/Applications/Tweetbot.app/Info.plist")));

    for (const std::string& bad :
         std::vector<std::string>{"", "../Evil", "a/b", ".hidden", " lead", std::string(65, 'x')}) {
        EXPECT_FALSE(sim::isAppName(bad)) << bad;
        EXPECT_FALSE(sim::installApp({bad, "com.example.bad", {"bad"}, {}})) << bad;
    }
    EXPECT_TRUE(sim::isAppName("Google Maps 2"));
    for (const char* scheme : {"tweetbot", "x-callback+url.v2"})
        EXPECT_TRUE(sim::isUrlScheme(scheme)) << scheme;
    for (const char* scheme : {"", "2fa", "tweet bot", "tweetbot:", "a/b"})
        EXPECT_FALSE(sim::isUrlScheme(scheme)) << scheme;
}

TEST(NoctisPreferences, OnOffAndAbsent) {
    sim::testing::TempRoot root;
    auto darkMode = [] {
        auto file = NSDictionary::dictionaryWithContentsOfFile(duskveil::kNoctisSettingsPath);
        if (!file) return std::string("absent");
        auto* value = objc::cast<NSNumber>(file->objectForKey(duskveil::kNoctisDarkModeKey));
        return value ? std::string(value->boolValue() ? "on" : "off") : std::string("no key");
    };
    EXPECT_EQ(darkMode(), "absent");
    ASSERT_TRUE(sim::setNoctis(sim::NoctisState::On));
    EXPECT_EQ(darkMode(), "on");
    ASSERT_TRUE(sim::setNoctis(sim::NoctisState::Off));
    EXPECT_EQ(darkMode(), "off");
    ASSERT_TRUE(sim::setNoctis(sim::NoctisState::Absent));
    EXPECT_EQ(darkMode(), "absent");
    EXPECT_TRUE(sim::setNoctis(sim::NoctisState::Absent))
        << "removing an absent file is no failure";
}

}  // namespace
