// The injector in real processes on a fresh device root: a host app into which the substrate
// loader puts Duskveil by its filter, and a second process that plays the settings panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"
#include "tests/fixtures/xml_encodings.h"
#include "tests/injector/settings_files.h"
#include "tests/sim/line_peer.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace duskveil;
using namespace duskveil::testing;
using sim::testing::environmentWith;
using sim::testing::LinePeer;
using namespace std::chrono_literals;

constexpr const char* kAppPath = "/Applications/InjectorHost.app";
constexpr const char* kAppIdentifier = "com.example.injectorhost";
const std::string kPerAppKey = std::string(kPerAppKeyPrefix) + kAppIdentifier;

// Every test gets its own device root, and the processes it starts find their files there. The
// helpers write files first and start the app afterwards, because the gates are decided when the
// app starts.
class InjectorProcesses : public ::testing::Test {
  protected:
    sim::testing::TempRoot root;

    // The bundle directory has to exist before writeApp can put Info.plist into it.
    void SetUp() override { std::filesystem::create_directories(root.host(kAppPath)); }

    // Both forms name the executable, so the identifier is the only difference between them. A
    // second call replaces the file of the first.
    void writeApp(bool withIdentifier) {
        std::string info = std::string(kAppPath) + "/Info.plist";
        if (withIdentifier) {
            writePlist(info, {{"CFBundleIdentifier", NSString::string(kAppIdentifier)},
                              {"CFBundleExecutable", NSString::string("InjectorHost")}});
        } else {
            writePlist(info, {{"CFBundleExecutable", NSString::string("InjectorHost")}});
        }
    }

    // Starts the host with three map classes to register and reads its greeting before returning,
    // so that the first ask gets its own answer and not the greeting.
    std::unique_ptr<LinePeer> startApp(bool withMainBundle = true) {
        std::vector<std::string> env =
            withMainBundle
                ? environmentWith({std::string(foundation::kMainBundleVariable) + "=" + kAppPath})
                : environmentWith({}, {foundation::kMainBundleVariable});
        auto app = std::make_unique<LinePeer>(
            std::vector<std::string>{HOST_APP, "MKMapView", "GMSMapView", "TACitymapsMapView"},
            env);
        // An ASSERT cannot stand here, since it returns no value from a function that must return
        // the app. A wrong greeting is recorded and the test goes on.
        EXPECT_EQ(app->readLine(), "ready 1") << "the loader puts Duskveil into every UIKit app";
        return app;
    }

    // Runs the settings panel's stand-in: set keys, write the file, post the notification.
    void changeSettings(std::vector<std::string> assignments) {
        // The argument list is taken by value, so putting the program's path in front does not
        // touch the caller's list. An empty list still runs the writer, which then only posts the
        // notification over unchanged settings.
        assignments.insert(assignments.begin(), SETTINGS_WRITER);
        LinePeer writer(assignments);
        // Waiting for the exit means that the file is written and the notification posted before
        // the caller goes on. The app may still be behind, hence waitForNight.
        ASSERT_EQ(writer.exitCode(), 0);
    }

    // Asks every 10 ms for up to 5 seconds, because the notification reaches the app at a time of
    // its own. It returns the last answer even when time runs out, so the caller's comparison
    // fails and shows what the app really said.
    static std::string waitForNight(LinePeer& app, const std::string& wanted) {
        std::string answer;
        for (auto deadline = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
            answer = app.ask("night");
            if (answer == wanted) break;
        }
        return answer;
    }
};

enum class Settings { Absent, Garbage, Written };

// One way to fail a gate. The fields together describe the process, its bundle and its settings
// file; perAppKey and perAppValue count only when settings is Written.
struct GateCase {
    const char* what;
    bool withMainBundle;
    bool withIdentifier;
    Settings settings;
    std::string perAppKey;  // set to true beside "enabled" true; empty: none
    bool perAppValue;
};

// Each case spoils one condition and leaves the others good, so a gate that stops working shows up
// under its own name. In the last two cases the value is true but the key does not match exactly.
TEST_F(InjectorProcesses, AnAppThatFailsAGateIsLeftExactlyAsItWas) {
    const GateCase cases[] = {
        {"a process without a main bundle", false, true, Settings::Written, kPerAppKey, true},
        {"a main bundle without an identifier", true, false, Settings::Written, kPerAppKey, true},
        {"no settings file", true, true, Settings::Absent, "", false},
        {"a settings file that is not a property list", true, true, Settings::Garbage, "", false},
        {"the per-app key absent", true, true, Settings::Written, "", false},
        {"the per-app key false", true, true, Settings::Written, kPerAppKey, false},
        {"the per-app key differing in case", true, true, Settings::Written,
         "Settings-com.example.InjectorHost", true},
        {"the per-app key with a space", true, true, Settings::Written,
         std::string("Settings- ") + kAppIdentifier, true},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeApp(c.withIdentifier);
        // Clears what the previous case wrote; otherwise the Absent case would find the settings
        // of the case before it.
        removeFile(kSettingsPath);
        // The elements are left open, so the text starts like a property list but cannot be parsed
        // as one.
        if (c.settings == Settings::Garbage) writeText(kSettingsPath, "<plist><dict>");
        if (c.settings == Settings::Written) {
            if (c.perAppKey.empty()) {
                writePlist(kSettingsPath, {{"enabled", yes()}});
            } else {
                writePlist(kSettingsPath,
                           {{"enabled", yes()}, {c.perAppKey, c.perAppValue ? yes() : no()}});
            }
        }
        // A new process for each case, since replaced methods and a loaded framework would last as
        // long as the process does.
        auto app = startApp(c.withMainBundle);
        EXPECT_EQ(app->ask("class PXPlacesMapView"), "no") << "PlacesKit is not loaded";
        EXPECT_EQ(app->ask("replaced MKMapView layoutSubviews"), "no");
        EXPECT_EQ(app->ask("replaced GMSMapView mapStyle"), "no");
        // Night mode is off even where the file says "enabled" true: an app that fails a gate does
        // not take up the settings.
        EXPECT_EQ(app->ask("night"), "off");
    }
}

// The counterpart of the gate test. The same questions now get "yes", which shows that the "no"
// answers there come from the gates and not from a host that cannot answer.
TEST_F(InjectorProcesses, AnAppSwitchedOnLoadsPlacesKitAndReplacesTheMapMethods) {
    writeApp(true);
    writePlist(kSettingsPath, {{"enabled", yes()}, {kPerAppKey, yes()}});
    auto app = startApp();
    EXPECT_EQ(app->ask("class PXPlacesMapView"), "yes");
    EXPECT_EQ(app->ask("replaced MKMapView layoutSubviews"), "yes");
    EXPECT_EQ(app->ask("replaced GMSMapView mapStyle"), "yes");
    EXPECT_EQ(app->ask("replaced TACitymapsMapView layoutSubviews"), "yes");
    EXPECT_EQ(app->ask("night"), "on");
}

// The app's Info.plist and the settings file as other writers leave them, in the encodings the
// platform's reader takes besides plain UTF-8: the app is switched on all the same.
TEST_F(InjectorProcesses, AnAppReadsItsFilesInEveryEncodingThePlatformReads) {
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSString::string(kAppIdentifier), "CFBundleIdentifier");
    info->setObject(NSString::string("InjectorHost"), "CFBundleExecutable");
    auto settings = NSMutableDictionary::dictionary();
    settings->setObject(yes(), "enabled");
    settings->setObject(yes(), kPerAppKey);
    const auto infos = fixtures::inOtherEncodings(foundation::xmlPropertyList(info));
    const auto settingsFiles = fixtures::inOtherEncodings(foundation::xmlPropertyList(settings));
    // Both lists are read with one index, so unequal lengths must end the test before the loop.
    ASSERT_EQ(infos.size(), settingsFiles.size());
    for (std::size_t i = 0; i < infos.size(); ++i) {
        SCOPED_TRACE(infos[i].encoding);
        writeText(std::string(kAppPath) + "/Info.plist", infos[i].bytes);
        writeText(kSettingsPath, settingsFiles[i].bytes);
        // Both files are in the same encoding in each round. Failing to read either one would
        // close a gate: Info.plist supplies the identifier, and the settings supply the per-app
        // key.
        auto app = startApp();
        EXPECT_EQ(app->ask("class PXPlacesMapView"), "yes");
        EXPECT_EQ(app->ask("replaced MKMapView layoutSubviews"), "yes");
        EXPECT_EQ(app->ask("night"), "on");
    }
}

TEST_F(InjectorProcesses, ARunningAppFollowsTheSettingsPanelWithoutRestarting) {
    writeApp(true);
    // The per-app key is on while "enabled" is off, so the app passes the gates and listens for
    // changes although it starts without night mode.
    writePlist(kSettingsPath, {{"enabled", no()}, {kPerAppKey, yes()}});
    auto app = startApp();
    ASSERT_EQ(app->ask("night"), "off");

    changeSettings({"enabled=yes"});
    EXPECT_EQ(waitForNight(*app, "on"), "on");

    changeSettings({"noctisIntegration=yes"});  // the outside tweak's file is absent: off
    EXPECT_EQ(waitForNight(*app, "off"), "off");

    writePlist(kNoctisSettingsPath, {{"LQDDarkModeEnabled", yes()}});
    // The outside tweak's file is not watched, so an empty change posts the notification that
    // makes the app read it. Night mode can return only because "enabled" is still yes in the
    // settings file: the writer keeps the keys it is not given.
    changeSettings({});
    EXPECT_EQ(waitForNight(*app, "on"), "on");

    changeSettings({kPerAppKey + "=no", "noctisIntegration=no"});
    EXPECT_EQ(waitForNight(*app, "on"), "on") << "a running app ignores its per-app key";
    changeSettings({"enabled=no"});
    EXPECT_EQ(waitForNight(*app, "off"), "off");
}

// Both runs end on the opposite of the state they began with. The first goes yes, no three times
// and then yes, seven changes from off to on; the second mirrors it from on to off. An app that
// stopped at an earlier change of the wrong value would fail.
TEST_F(InjectorProcesses, AfterChangesInQuickSuccessionTheAppHoldsTheLastOne) {
    writeApp(true);
    writePlist(kSettingsPath, {{"enabled", no()}, {kPerAppKey, yes()}});
    auto app = startApp();
    for (int i = 0; i < 3; ++i) {
        changeSettings({"enabled=yes"});
        changeSettings({"enabled=no"});
    }
    changeSettings({"enabled=yes"});
    EXPECT_EQ(waitForNight(*app, "on"), "on");
    for (int i = 0; i < 3; ++i) {
        changeSettings({"enabled=no"});
        changeSettings({"enabled=yes"});
    }
    changeSettings({"enabled=no"});
    EXPECT_EQ(waitForNight(*app, "off"), "off");
}

}  // namespace
