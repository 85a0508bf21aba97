/*
 * Checks the simulated device's apps and the Noctis settings file, going through the functions
 * that install, list and look up apps and also reading the resulting files with the Foundation
 * classes. The tests that touch a device first make a TempRoot, and it has to live as long as the
 * test, because the calls under test take no root as an argument. The catalogue test works on
 * lists alone and needs none. Together the tests tie three things to each other: the map
 * catalogue, the list of built-in apps and what lies on the device's disk.
 */
#include <algorithm>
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
#include "sim/maps/catalogue.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;

TEST(SimulatedApps, InitInstallsEveryBuiltInAndSystemAppWithItsInfoPlist) {
    sim::testing::TempRoot root;
    std::vector<sim::SimulatedApp> installed = sim::installedApps();
    // The expected list is joined from its two sources. Equal sizes, together with the lookup of
    // each identifier below, rule out an extra app as well as a missing one, as long as no
    // identifier occurs twice.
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
        // The count of one holds for each app, so an app with several schemes has to keep them in
        // a single entry.
        auto* types =
            objc::cast<NSArray>(bundle->infoDictionary()->objectForKey("CFBundleURLTypes"));
        ASSERT_TRUE(types);
        EXPECT_EQ(types->count(), 1u);
    }
    EXPECT_FALSE(sim::findInstalledApp("com.apple.maps")) << "bundle identifiers match exactly";

    // Every catalogued map class is carried by an installed app, or brought by a framework one
    // of them loads (PlacesKit brings the Photos one).
    std::vector<std::string> carried, frameworks;
    // The classes and frameworks of all apps are pooled, so this part only proves that some
    // installed app provides a class. The next test ties each class to the app its own entry
    // names.
    for (const auto& app : installed) {
        carried.insert(carried.end(), app.mapClasses.begin(), app.mapClasses.end());
        frameworks.insert(frameworks.end(), app.onDemandFrameworks.begin(),
                          app.onDemandFrameworks.end());
    }
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue()) {
        if (entry.framework.empty()) {
            EXPECT_NE(std::find(carried.begin(), carried.end(), entry.mapClass), carried.end())
                << entry.mapClass;
        } else {
            EXPECT_NE(std::find(frameworks.begin(), frameworks.end(), entry.framework),
                      frameworks.end())
                << entry.mapClass;
        }
    }
    EXPECT_FALSE(fs::exists(root.host(std::string(duskveil::kNoctisSettingsPath))))
        << "Noctis is not installed";
}

// The apps a device starts with are the catalogue's: one per app its entries name, in the
// order of each app's first entry, carrying each entry's class and companions, or loading the
// framework that brings the class.
TEST(SimulatedApps, TheBuiltInAppsAreTheCataloguesAppsWithTheirClasses) {
    const std::vector<sim::SimulatedApp>& apps = sim::builtInApps();
    auto appOf = [&](std::string_view bundleId) -> const sim::SimulatedApp* {
        for (const sim::SimulatedApp& app : apps)
            if (app.bundleId == bundleId) return &app;
        return nullptr;
    };
    // A vector searched before each insertion keeps the order a set would lose: entries for apps
    // A, B, A give A, B. The comparison at the end depends on that order.
    std::vector<std::string> firstSeen;  // bundle identifiers in the order of their first entry
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue()) {
        SCOPED_TRACE(std::string(entry.mapClass));
        if (std::find(firstSeen.begin(), firstSeen.end(), entry.app.bundleId) == firstSeen.end())
            firstSeen.emplace_back(entry.app.bundleId);
        const sim::SimulatedApp* app = appOf(entry.app.bundleId);
        ASSERT_NE(app, nullptr) << "an app for " << entry.app.bundleId;
        EXPECT_EQ(app->name, entry.app.name);
        // Each entry is compared with the one app of its identifier, so entries that share an app
        // must agree on its name and on its single scheme.
        EXPECT_EQ(app->urlSchemes, std::vector<std::string>{std::string(entry.app.urlScheme)});
        const auto carried =
            std::find(app->mapClasses.begin(), app->mapClasses.end(), std::string(entry.mapClass));
        // A class that comes with a framework must not be carried by the app as well. There is
        // then no position in mapClasses to look for companions from, hence the continue.
        if (!entry.framework.empty()) {
            EXPECT_EQ(carried, app->mapClasses.end()) << "its framework brings it";
            EXPECT_NE(std::find(app->onDemandFrameworks.begin(), app->onDemandFrameworks.end(),
                                std::string(entry.framework)),
                      app->onDemandFrameworks.end());
            continue;
        }
        ASSERT_NE(carried, app->mapClasses.end());
        // Its companions come right after it, in the entry's order.
        std::vector<std::string> companions;
        for (const sim::maps::CompanionClass& companion : entry.companions)
            companions.emplace_back(companion.name);
        const auto after = std::next(carried);
        // This has to come before std::equal, which is given no end for its second range and would
        // read past the vector if too few classes followed. For GMSMapView, the first of three
        // classes in the list near the end of this test, two remain.
        ASSERT_LE(companions.size(), static_cast<std::size_t>(app->mapClasses.end() - after));
        EXPECT_TRUE(std::equal(companions.begin(), companions.end(), after));
    }
    std::vector<std::string> builtIn;
    for (const sim::SimulatedApp& app : apps) {
        builtIn.push_back(app.bundleId);
        // Sorted in a copy, because adjacent_find sees only neighbouring duplicates while the
        // app's own order carries meaning: companions follow their class.
        std::vector<std::string> classes = app.mapClasses;
        std::sort(classes.begin(), classes.end());
        EXPECT_EQ(std::adjacent_find(classes.begin(), classes.end()), classes.end())
            << app.name << " carries each class once";
    }
    // The loop over the catalogue finds missing apps only. Comparing whole vectors also catches an
    // app that no entry names, and a wrong order.
    EXPECT_EQ(builtIn, firstSeen) << "exactly the catalogue's apps, in its order";
    // Two that the catalogue says in so many words.
    EXPECT_EQ(appOf("com.google.Maps")->mapClasses,
              (std::vector<std::string>{"GMSMapView", "GMSMapStyle", "GMSTilesEntityProvider"}));
    EXPECT_TRUE(appOf("com.apple.mobileslideshow")->mapClasses.empty());
}

TEST(SimulatedApps, InstallAppAddsAUrlSchemeHandler) {
    sim::testing::TempRoot root;
    ASSERT_TRUE(sim::installApp({"Tweetbot", "com.tapbots.Tweetbot", {"tweetbot"}, {}}));
    std::optional<sim::SimulatedApp> app = sim::findInstalledApp("com.tapbots.Tweetbot");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->urlSchemes, std::vector<std::string>{"tweetbot"});
    EXPECT_TRUE(fs::is_regular_file(root.host("/Applications/Tweetbot.app/Info.plist")));

    // The app's name becomes its folder, as in /Applications/Tweetbot.app, so these names are
    // refused: empty, with a path separator, with a leading dot or space, or 65 characters long.
    // installApp must refuse them itself, without relying on callers to ask isAppName first.
    for (const std::string& bad :
         std::vector<std::string>{"", "../Evil", "a/b", ".hidden", " lead", std::string(65, 'x')}) {
        EXPECT_FALSE(sim::isAppName(bad)) << bad;
        sim::Status installed = sim::installApp({bad, "com.example.bad", {"bad"}, {}});
        ASSERT_FALSE(installed) << bad;
        EXPECT_EQ(installed.error().message, "\"" + bad + "\" is no app name");
    }
    EXPECT_TRUE(sim::isAppName("Google Maps 2"));
    for (const char* scheme : {"tweetbot", "x-callback+url.v2"})
        EXPECT_TRUE(sim::isUrlScheme(scheme)) << scheme;
    // A scheme starts with a letter and goes on with letters, digits, plus, minus or dot. The
    // colon ends the scheme in a URL and is no part of it.
    for (const char* scheme : {"", "2fa", "tweet bot", "tweetbot:", "a/b"})
        EXPECT_FALSE(sim::isUrlScheme(scheme)) << scheme;
}

TEST(NoctisPreferences, OnOffAndAbsent) {
    sim::testing::TempRoot root;
    // Reads the file anew on each call, so each check sees what setNoctis left on disk. A missing
    // file and a missing key give different words, so neither can pass for "off".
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
