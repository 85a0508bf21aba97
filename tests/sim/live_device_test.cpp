// The device booted in the background, with real processes on fresh temporary roots: boot,
// status, apps, display passes that show a settings change, screenshots, URLs into the app
// that claims them, the log, faults, shutdown, and two roots side by side.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/ipc/socket_address.h"
#include "sim/log/event_log.h"
#include "sim/maps/catalogue.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/picture_file.h"
#include "tests/sim/booted_device.h"
#include "tests/sim/line_peer.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sim::testing::BootedDevice;
using ::testing::HasSubstr;

// The apps that carry the catalogue's maps, each once.
const std::vector<std::string> kMapApps = [] {
    std::vector<std::string> ids;
    // An app may have several entries, as com.google.Maps does with its two maps. The search keeps
    // the catalogue's order, and the counts per app below rely on each app being here once.
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue())
        if (std::find(ids.begin(), ids.end(), entry.app.bundleId) == ids.end())
            ids.emplace_back(entry.app.bundleId);
    return ids;
}();

// The pid `device boot` printed for each app ("com.apple.Maps 1234").
std::map<std::string, pid_t> bootedPids(const std::string& output) {
    std::map<std::string, pid_t> pids;
    std::istringstream lines(output);
    for (std::string id; lines >> id;) {
        // An id without a readable number after it gets pid 0 and ends the loop, since the failed
        // read leaves the stream in error.
        pid_t pid = 0;
        lines >> pid;
        pids[id] = pid;
    }
    return pids;
}

// Gives null when the app is not listed. Indexing that null gives null again, but value() on it
// throws a type_error, so a missing app then ends the test with an exception.
json appEntry(const json& apps, const std::string& bundleId) {
    for (const json& app : apps)
        if (app.value("bundleId", "") == bundleId) return app;
    return json();
}

// Polls `apps --json` until `done` holds for it or 15 s pass (a loaded machine restarts a user
// interface slowly); the last answer.
template <class Done>
json waitForApps(const BootedDevice& device, Done done) {
    // The last answer is returned even when done never held, so callers check the result again.
    json apps;
    for (auto deadline = std::chrono::steady_clock::now() + 15s;
         std::chrono::steady_clock::now() < deadline;) {
        apps = device.json({"apps", "--json"});
        if (done(apps)) break;
        std::this_thread::sleep_for(20ms);
    }
    return apps;
}

// host turns the log's path on the device into its path under the root. Each event goes through
// its text, so callers get the json type of this file whatever type readEvents gives.
std::vector<json> eventsOf(const BootedDevice& device, const std::string& kind) {
    std::vector<json> found;
    for (const auto& event :
         sim::log::readEvents(device.root().host(std::string(sim::log::kEventLogPath))))
        if (event.value("event", "") == kind) found.push_back(json::parse(event.dump()));
    return found;
}

// Every event of the device's log, one JSON line each, for a failure message.
std::string allEvents(const BootedDevice& device) {
    std::string lines;
    for (const auto& event :
         sim::log::readEvents(device.root().host(std::string(sim::log::kEventLogPath))))
        lines += event.dump() + "\n";
    return lines;
}

std::vector<std::string> socketFiles(const BootedDevice& device) {
    std::vector<std::string> names;
    // With an error code, a missing sockets folder yields an empty list instead of an exception;
    // after a shutdown either state counts as nothing left.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(device.root().runFolder() / "sockets", error))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(LiveDevice, BootsInTheBackgroundReportsItselfAndShutsDownLeavingNothing) {
    // Only the apps to boot are named. The next test passes a second list too and finds Duskveil
    // active in those apps; here com.google.Maps reports inert.
    BootedDevice device({"com.apple.Maps", "com.google.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    std::map<std::string, pid_t> pids = bootedPids(device.bootRun().output);
    ASSERT_EQ(pids.size(), 2u) << device.bootRun().output;
    for (const auto& [id, pid] : pids) EXPECT_TRUE(sim::testing::processRuns(pid)) << id;

    sim::testing::CommandRun again = device.run({"device", "boot"});
    EXPECT_EQ(again.code, 1);
    EXPECT_THAT(again.output, HasSubstr("already booted"));

    json status = device.json({"device", "status", "--json"});
    EXPECT_EQ(status.value("booted", false), true) << status.dump();
    EXPECT_TRUE(status["backboardd"].is_number());
    EXPECT_EQ(appEntry(status["apps"], "com.apple.Maps").value("pid", 0), pids["com.apple.Maps"]);
    EXPECT_GE(appEntry(status["apps"], "com.apple.Maps").value("uptimeSeconds", -1.0), 0.0);
    // Times are whole milliseconds: at most three digits after the point, as JSON writes them.
    for (const json& uptime : {status["backboarddUptimeSeconds"],
                               appEntry(status["apps"], "com.apple.Maps")["uptimeSeconds"]}) {
        const std::string text = uptime.dump();
        ASSERT_TRUE(uptime.is_number()) << status.dump();
        // For 12.345 the point is at index 2 of 6 characters, so 6 - 2 - 1 = 3 digits follow it. A
        // whole number has no point at all, and an exponent would slip past this count, hence the
        // search for e.
        const std::size_t point = text.find('.');
        EXPECT_TRUE(point == std::string::npos || text.size() - point - 1 <= 3) << text;
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
    }
    // An app that was not booted is still listed, with a pid of null.
    EXPECT_TRUE(appEntry(status["apps"], "com.here.HSIMaps")["pid"].is_null());

    // Each app shows its maps with its own day wishes before boot returns.
    json apps = device.json({"apps", "--json"});
    json google = appEntry(apps, "com.google.Maps");
    EXPECT_EQ(google.value("duskveil", ""), "inert");
    ASSERT_EQ(google["maps"].size(), 2u) << google.dump();
    EXPECT_EQ(google["maps"][0].value("class", ""), "GMSMapView");
    for (const json& map : google["maps"]) EXPECT_EQ(map.value("look", ""), "day");
    EXPECT_EQ(appEntry(apps, "com.apple.mobilemail")["urlSchemes"], json::array({"mailto"}));

    // Each app's socket is its user's alone.
    const std::filesystem::path sockets = device.root().runFolder() / "sockets";
    struct stat info {};
    ASSERT_EQ(::stat(sockets.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the folder is open to its
    // owner alone, and the socket can be read and written by no other user.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((sockets / "app-com.apple.Maps").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Collected before the shutdown, as the check afterwards needs the pids of processes that
    // should be gone by then.
    std::vector<pid_t> processes = sim::testing::recordedProcesses(device.root().runFolder());
    EXPECT_GE(processes.size(), 4u);  // launchd, backboardd, two apps
    sim::testing::CommandRun shutdown = device.run({"device", "shutdown"});
    EXPECT_EQ(shutdown.code, 0) << shutdown.output;
    for (pid_t pid : processes) EXPECT_FALSE(sim::testing::processRuns(pid)) << pid;
    EXPECT_THAT(socketFiles(device), ::testing::IsEmpty());
    // The default is true, so a status without the field fails.
    EXPECT_EQ(device.json({"device", "status", "--json"}).value("booted", true), false);
    EXPECT_EQ(device.run({"device", "shutdown"}).code, 1);  // nothing left to shut down
}

TEST(LiveDevice, ASettingsChangeShowsInEveryAppsNextFrameAndInTheLog) {
    BootedDevice device(kMapApps, kMapApps);
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    // True when every map's look is on the asked side and the apps together show as many maps as
    // the catalogue has. The look "inverted" counts as night: it differs from "day", so with night
    // true the two sides agree. Without the count, an answer that lists no maps would pass.
    auto everyMap = [](const json& apps, bool night) {
        std::size_t maps = 0;
        for (const json& app : apps) {
            for (const json& map : app["maps"]) {
                ++maps;
                if ((map.value("look", "") != "day") != night) return false;
            }
        }
        return maps == sim::maps::mapCatalogue().size();
    };
    json apps = device.json({"apps", "--json"});
    // The starting point has to be day everywhere, or the wait for night below could end without a
    // change.
    ASSERT_TRUE(everyMap(apps, false)) << apps.dump();
    for (const std::string& id : kMapApps)
        EXPECT_EQ(appEntry(apps, id).value("duskveil", ""), "active") << id;

    // Nothing but the settings page's own write and notification; the apps' display passes do
    // the rest.
    ASSERT_EQ(device.run({"settings", "set", "enabled", "true"}).code, 0);
    apps = waitForApps(device, [&](const json& a) { return everyMap(a, true); });
    EXPECT_TRUE(everyMap(apps, true)) << apps.dump();
    // Night is not one look: the name differs from map to map, and com.google.Maps shows its
    // second map in a driving look.
    EXPECT_EQ(appEntry(apps, "com.tripadvisor.Citymaps")["maps"][0].value("look", ""), "inverted");
    EXPECT_EQ(appEntry(apps, "com.google.Maps")["maps"][1].value("look", ""),
              "high-contrast driving");

    ASSERT_EQ(device.run({"settings", "set", "enabled", "false"}).code, 0);
    apps = waitForApps(device, [&](const json& a) { return everyMap(a, false); });
    EXPECT_TRUE(everyMap(apps, false)) << apps.dump();

    // An app logs its reload with the first frame after the notification reached it, which may
    // come a frame after the one that answered: the log is read until every app said so.
    const auto appCount = static_cast<std::ptrdiff_t>(kMapApps.size());
    // The default is the opposite of the value looked for, so an event without the field is
    // counted on neither side.
    auto reloadsOf = [&](bool night) {
        std::vector<json> reloads = eventsOf(device, "settings-reloaded");
        return std::count_if(reloads.begin(), reloads.end(),
                             [&](const json& e) { return e.value("nightMode", !night) == night; });
    };
    // Goes on while either count is short of the number of apps; the deadline ends the wait, and
    // the expectations below then report which one fell short.
    for (auto deadline = std::chrono::steady_clock::now() + 15s;
         (reloadsOf(true) < appCount || reloadsOf(false) < appCount) &&
         std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(reloadsOf(true), appCount) << "every app reloaded with night mode on";
    EXPECT_GE(reloadsOf(false), appCount);
    std::vector<json> looks = eventsOf(device, "look-changed");
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [](const json& e) {
        return e.value("class", "") == "MKMapView" && e.value("from", "") == "day" &&
               e.value("to", "") == "night";
    }));
    // Exactly one start per app: the setting changes reached the running processes and restarted
    // none.
    EXPECT_EQ(eventsOf(device, "app-started").size(), kMapApps.size());
    EXPECT_EQ(eventsOf(device, "duskveil").size(), kMapApps.size());

    // The display pass whose looks first turn dark logs the reload it shows too, both named
    // by that pass: a watcher needs one picture per pass. Pass numbers only grow.
    const std::vector<json> reloads = eventsOf(device, "settings-reloaded");
    for (const std::string& id : kMapApps) {
        SCOPED_TRACE(id);
        // The first change of this app away from day in the log's order. A look without a to field
        // reads as day and is passed over.
        std::optional<json> firstDark;
        for (const json& look : looks)
            if (!firstDark && look.value("app", "") == id && look.value("to", "day") != "day")
                firstDark = look;
        ASSERT_TRUE(firstDark) << allEvents(device);
        ASSERT_TRUE((*firstDark)["pass"].is_number_unsigned()) << firstDark->dump();
        // The pid is matched along with the pass number, so a reload of another process with the
        // same number does not count.
        EXPECT_TRUE(std::any_of(reloads.begin(), reloads.end(), [&](const json& reload) {
            return reload.value("app", "") == id && reload.value("nightMode", false) &&
                   reload["pid"] == (*firstDark)["pid"] && reload["pass"] == (*firstDark)["pass"];
        })) << allEvents(device);
        // Several events of one pass share its number, so equal is allowed: 4, 4, 7 holds and 7, 4
        // fails. The order is checked within one app only.
        unsigned long long last = 0;
        for (const auto& event :
             sim::log::readEvents(device.root().host(std::string(sim::log::kEventLogPath)))) {
            if (event.value("app", "") != id || !event.contains("pass")) continue;
            EXPECT_GE(event["pass"].get<unsigned long long>(), last) << event.dump();
            last = event["pass"].get<unsigned long long>();
        }
    }
}

double pictureLuminance(const std::filesystem::path& file) {
    // -1 stands for a file that cannot be read as a PNG; the day picture then fails its lower
    // bound.
    auto picture = sim::maps::readPng(file.string());
    return picture ? sim::maps::drawing::meanLuminance(*picture) : -1;
}

TEST(LiveDevice, AScreenshotShowsEveryMapAndIsDarkerAtNight) {
    BootedDevice device({"com.google.Maps"}, {"com.google.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    const std::filesystem::path day = device.root().path() / "day.png";
    const std::filesystem::path night = device.root().path() / "night.png";
    const sim::testing::CommandRun shot =
        device.run({"screenshot", "com.google.Maps", day.string()});
    ASSERT_EQ(shot.code, 0) << shot.output;
    // One line: the file, its size, how many maps it shows (in words a person reads) and how
    // light it is.
    EXPECT_THAT(
        shot.output,
        testing::MatchesRegex(day.string() + ": 780x1688, 2 maps, mean luminance 0\\.[0-9]{3}\n"));
    // The picture is taken only once the app reports the styled look, as a change shows with a
    // later display pass and an earlier screenshot could still be a day one.
    ASSERT_EQ(device.run({"settings", "set", "enabled", "true"}).code, 0);
    const json nightApps = waitForApps(device, [](const json& apps) {
        return appEntry(apps, "com.google.Maps")["maps"][0].value("look", "") == "styled";
    });
    ASSERT_EQ(device.run({"screenshot", "com.google.Maps", night.string()}).code, 0);

    // The app's answer names the looks its picture shows, each map's as `apps` lists them.
    const std::filesystem::path answered = device.root().path() / "answered.png";
    const sim::testing::CommandRun answer =
        device.run({"app", "send", "com.google.Maps", "screenshot " + answered.string() + " 1"});
    ASSERT_EQ(answer.code, 0) << answer.output;
    const json google = appEntry(nightApps, "com.google.Maps");
    // The arrays are compared element by element, so the answer has to name the looks in the order
    // in which apps lists the maps.
    json listed = json::array();
    for (const json& map : google["maps"]) listed.push_back(map.value("look", ""));
    EXPECT_EQ(json::parse(answer.output)["looks"], listed) << answer.output;
    EXPECT_EQ(listed[0], "styled");

    auto picture = sim::maps::readPng(day.string());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 780u) << "a phone's 390 by 844 points at scale 2 by default";
    EXPECT_EQ(picture->height, 1688u);
    // The width follows the scale: 390 points give 390 pixels at 1 and 1170 at 3, beside the 780
    // of the default.
    for (auto [scale, width] : {std::pair{"1", 390u}, std::pair{"3", 1170u}}) {
        const std::filesystem::path scaled = device.root().path() / "scaled.png";
        ASSERT_EQ(
            device.run({"screenshot", "com.google.Maps", scaled.string(), "--scale", scale}).code,
            0);
        auto shown = sim::maps::readPng(scaled.string());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, width) << "scale " << scale;
    }
    // Scale 4 is turned down with code 2, where a command that fails on the device's state ends
    // with 1, as the other tests show.
    EXPECT_EQ(device.run({"screenshot", "com.google.Maps", day.string(), "--scale", "4"}).code, 2);
    const double dayLuminance = pictureLuminance(day);
    const double nightLuminance = pictureLuminance(night);
    EXPECT_GT(dayLuminance, 0.5);
    // The gap of 0.2 asks for a clear difference: with a day mean of 0.8 the night one has to be
    // under 0.6.
    EXPECT_LT(nightLuminance, dayLuminance - 0.2);

    // "-" is standard output: the same PNG bytes.
    sim::testing::CommandRun toStdout = device.run({"screenshot", "com.google.Maps", "-"});
    EXPECT_EQ(toStdout.code, 0);
    // A PNG file starts with one non-text byte and then the letters PNG, so the name is read from
    // index 1.
    EXPECT_EQ(toStdout.output.substr(1, 3), "PNG");
}

TEST(LiveDevice, UrlsGoToTheAppThatClaimsTheirScheme) {
    BootedDevice device({"com.apple.mobilemail"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    struct Case {
        std::string url;
        std::string bundleId;  // the app that should take it
    };
    // "HTTP" in capitals shows that the scheme is matched without regard to case. The row order
    // matters further down, where opened[1] is taken as the https row.
    const std::vector<Case> cases = {
        {"mailto:help@example.com?subject=Duskveil%20Support&body=", "com.apple.mobilemail"},
        {"https://example.com/package/duskveil", "com.apple.mobilesafari"},  // launched for it
        {"HTTP://example.com/", "com.apple.mobilesafari"},
        {"maps://?q=night", "com.apple.Maps"},  // a client app, launched for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        sim::testing::CommandRun opened = device.run({"openurl", c.url});
        EXPECT_EQ(opened.code, 0) << opened.output;
        EXPECT_THAT(opened.output, HasSubstr(c.bundleId));
        json state = device.json({"app", "state", c.bundleId, "--json"});
        // The app has to hold the URL exactly as given, with its escapes, the empty body and the
        // capital letters.
        EXPECT_EQ(state.value("lastURL", ""), c.url) << state.dump();
    }
    sim::testing::CommandRun nobody = device.run({"openurl", "gopher://example.com"});
    EXPECT_EQ(nobody.code, 1);
    EXPECT_THAT(nobody.output, HasSubstr("no installed app handles URLs of scheme gopher"));

    // The settings page's own buttons take the same road.
    sim::testing::CommandRun tapped = device.run({"settings", "tap", "Email Support"});
    EXPECT_EQ(tapped.code, 0) << tapped.output;
    EXPECT_THAT(tapped.output, HasSubstr("in MobileMail"));
    std::vector<json> opened = eventsOf(device, "url-opened");
    // Four rows and the tap make five events; the gopher URL that nothing handled adds none.
    ASSERT_EQ(opened.size(), cases.size() + 1);
    EXPECT_EQ(opened.back().value("by", ""), "Settings");
    EXPECT_EQ(opened.back().value("app", ""), "com.apple.mobilemail");
    EXPECT_EQ(opened[1].value("by", ""), "openurl");
}

TEST(LiveDevice, ACrashIsLoggedWithItsSignalAndNotRestartedUntilLaunched) {
    BootedDevice device({"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    pid_t maps = bootedPids(device.bootRun().output)["com.apple.Maps"];
    // Indexing the map gives 0 for an app that was not printed, and kill with pid 0 would signal
    // this test's whole process group.
    ASSERT_GT(maps, 0);
    // An abort: sanitizer builds turn a SIGSEGV into a report and an exit, not a signal death.
    ::kill(maps, SIGABRT);
    std::vector<json> ended;
    // The end is recorded a moment after the signal, so the log is polled until it appears or 15
    // seconds pass.
    for (auto deadline = std::chrono::steady_clock::now() + 15s;
         ended.empty() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
        ended = eventsOf(device, "app-ended");
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].value("signal", 0), SIGABRT);
    EXPECT_EQ(ended[0].value("pid", 0), maps);

    // Its socket is stale; a command says the app is not running and removes it.
    sim::testing::CommandRun send = device.run({"app", "send", "com.apple.Maps", "status"});
    EXPECT_EQ(send.code, 1);
    EXPECT_THAT(send.output, HasSubstr("com.apple.Maps is not running"));
    EXPECT_THAT(socketFiles(device), ::testing::Not(::testing::Contains("app-com.apple.Maps")));
    EXPECT_TRUE(
        appEntry(device.json({"device", "status", "--json"})["apps"], "com.apple.Maps")["pid"]
            .is_null());

    sim::testing::CommandRun launched = device.run({"app", "launch", "com.apple.Maps"});
    EXPECT_EQ(launched.code, 0) << launched.output;
    // Unlike in a bare `duskveil launch` process, v1 exists without a new line first: an app
    // launched on the device has already made its maps.
    sim::testing::CommandRun answer = device.run({"app", "send", "com.apple.Maps", "state v1"});
    EXPECT_EQ(answer.code, 0) << answer.output;
    EXPECT_THAT(answer.output, HasSubstr("\"class\":\"MKMapView\""));
    EXPECT_EQ(device.run({"app", "launch", "com.apple.Maps"}).code, 1);  // already running

    EXPECT_EQ(device.run({"app", "terminate", "com.apple.Maps"}).code, 0);
    // Read at once, without polling: the end has to be in the log by the time terminate returns.
    // The second entry is a normal exit with code 0, beside the abort in the first.
    ended = eventsOf(device, "app-ended");
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].value("exitCode", -1), 0);
    sim::testing::CommandRun again = device.run({"app", "terminate", "com.apple.Maps"});
    EXPECT_EQ(again.code, 1);
    EXPECT_THAT(again.output, HasSubstr("is not running"));
}

TEST(LiveDevice, AnAttachedSessionAnswersEachLineAndLeavesTheAppRunning) {
    BootedDevice device({"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    // The sessions below are started directly as LinePeer and not through device.run, so the root
    // is set here before the first of them.
    device::setRoot(device.root().path());

    sim::testing::LinePeer session({DUSKVEIL_TOOL_PATH, "app", "attach", "com.apple.Maps"});
    const json status = json::parse(session.ask("status"), nullptr, false);
    EXPECT_EQ(status.value("ok", false), true) << status.dump();
    EXPECT_THAT(session.ask("state v1"), HasSubstr("\"class\":\"MKMapView\""));
    EXPECT_THAT(session.ask("no-such-command"), HasSubstr("\"ok\":false"))
        << "a refused line is answered, and the session goes on";
    EXPECT_EQ(json::parse(session.ask("status"), nullptr, false).value("ok", false), true);
    ASSERT_TRUE(session.process().write("quit\n"));
    EXPECT_EQ(session.exitCode(), 0) << "quit leaves the session";
    EXPECT_EQ(device.run({"app", "state", "com.apple.Maps"}).code, 0) << "and the app runs on";

    // A second session, as the first has ended. It is asked once before its input closes, so that
    // the end of input meets a session that is attached.
    sim::testing::LinePeer ended({DUSKVEIL_TOOL_PATH, "app", "attach", "com.apple.Maps"});
    EXPECT_EQ(json::parse(ended.ask("status"), nullptr, false).value("ok", false), true);
    ended.process().closeStdin();
    EXPECT_EQ(ended.exitCode(), 0) << "the end of the input (Ctrl-D) leaves it too";
    EXPECT_EQ(device.run({"app", "state", "com.apple.Maps"}).code, 0);
    EXPECT_TRUE(eventsOf(device, "app-ended").empty()) << "no session ended the app";

    // Attaching does not start an app: one that is not running is refused.
    sim::testing::CommandRun absent = device.run({"app", "attach", "com.apple.mobilemail"});
    EXPECT_EQ(absent.code, 1);
    EXPECT_THAT(absent.output, HasSubstr("com.apple.mobilemail is not running"));
}

// A running app read its own switch when it started: a change says when it takes effect.
TEST(LiveDevice, ChangingARunningAppsOwnSwitchSaysWhenItTakesEffect) {
    BootedDevice device({"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    struct Case {
        std::vector<std::string> args;
        bool noted;
    };
    // The rows share one device, so their order matters. Both names in the first two rows stand
    // for one switch: the first row turns it on, so the second changes nothing, and the tap in the
    // third flips it back, which is a change again.
    const std::vector<Case> cases = {
        {{"settings", "set", "Maps", "on"}, true},
        {{"settings", "set", "Settings-com.apple.Maps", "on"}, false},  // no change
        {{"settings", "tap", "Maps"}, true},
        {{"settings", "set", "Settings-com.google.Maps", "on"}, false},  // not running
        {{"settings", "set", "enabled", "on"}, false},                   // not an app's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const sim::testing::CommandRun run = device.run(c.args);
        EXPECT_EQ(run.code, 0) << run.output;
        // Compared as a truth value, so a note where none belongs fails as well as a missing one.
        EXPECT_EQ(run.output.find("note: com.apple.Maps is running") != std::string::npos, c.noted)
            << run.output;
        if (c.noted) {
            EXPECT_THAT(run.output, HasSubstr("takes effect when it next starts"));
            EXPECT_THAT(run.output, HasSubstr("`duskveil app terminate com.apple.Maps && "
                                              "duskveil app launch com.apple.Maps`"));
        }
    }
}

TEST(LiveDevice, KillingBackboarddRestartsTheUserInterfaceWithItsApps) {
    BootedDevice device({"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    pid_t maps = bootedPids(device.bootRun().output)["com.apple.Maps"];
    ASSERT_EQ(device.run({"settings", "tap", "Respring"}).code, 0);
    // The pid is tested for being a number first, because value("pid", 0) throws on a null pid,
    // which the app shows while it is not running. A number alone is not enough: until the old
    // process goes, the list may still show the old pid.
    json apps = waitForApps(device, [&](const json& a) {
        json entry = appEntry(a, "com.apple.Maps");
        return entry["pid"].is_number() && entry.value("pid", 0) != maps;
    });
    // Read without throwing: an app that has not come back yet shows a pid of null.
    const json pid = appEntry(apps, "com.apple.Maps").value("pid", json());
    EXPECT_TRUE(pid.is_number() && pid.get<pid_t>() != maps)
        << "Maps came back under a new pid: " << apps.dump() << "\nevents: " << allEvents(device);
    // A new pid alone would not show that the old process is gone.
    EXPECT_FALSE(sim::testing::processRuns(maps));
    EXPECT_EQ(eventsOf(device, "respring").size(), 1u);
    // The app that went with the old user interface is logged as ended, killed.
    const std::vector<json> ended = eventsOf(device, "app-ended");
    ASSERT_EQ(ended.size(), 1u) << allEvents(device);
    EXPECT_EQ(ended[0].value("app", ""), "com.apple.Maps");
    EXPECT_EQ(ended[0].value("pid", 0), maps);
    EXPECT_EQ(ended[0].value("signal", 0), SIGKILL);
}

TEST(LiveDevice, SeveralFollowersOfTheLogEachSeeNewEvents) {
    BootedDevice device({"com.apple.mobilesafari"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    std::vector<std::unique_ptr<sim::testing::LinePeer>> followers;
    for (int i = 0; i < 2; ++i) {
        // Each follower has its own pipe, so lines one of them has printed wait there until this
        // test reads them.
        followers.push_back(std::make_unique<sim::testing::LinePeer>(
            std::vector<std::string>{DUSKVEIL_BINARY, "log", "--follow", "--json"}));
    }
    // The URL event a follower prints next, or "" when none comes within `timeout`.
    auto nextUrl = [](sim::testing::LinePeer& follower, std::chrono::milliseconds timeout) {
        // Other events are skipped until a URL event or the deadline. The empty string therefore
        // means that none came, as the URLs opened here are not empty.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<std::string> line = follower.readLine(timeout);
            if (!line) break;
            json event = json::parse(*line, nullptr, false);
            if (event.value("event", "") == "url-opened") return event.value("url", "");
        }
        return std::string();
    };
    // A follower starts at the end of the log once its process is up: URLs are opened until
    // each has printed one, so both are in place.
    std::vector<bool> inPlace(followers.size(), false);
    // At most 20 URLs, one a round. A follower that has printed one is not read again in this
    // loop, so the URLs of later rounds stay in its pipe.
    for (int n = 0; n < 20 && std::count(inPlace.begin(), inPlace.end(), false) > 0; ++n) {
        ASSERT_EQ(device.run({"openurl", "https://example.com/" + std::to_string(n)}).code, 0);
        for (std::size_t i = 0; i < followers.size(); ++i)
            if (!inPlace[i]) inPlace[i] = !nextUrl(*followers[i], 500ms).empty();
    }
    ASSERT_EQ(std::count(inPlace.begin(), inPlace.end(), false), 0);
    // Then each sees the next event, whatever the other reads.
    ASSERT_EQ(device.run({"openurl", "https://example.com/one"}).code, 0);
    for (auto& follower : followers) {
        std::string url;
        // Skips the numbered URLs left over from the loop above and stops at the wanted one, or at
        // the empty string when nothing more comes.
        while ((url = nextUrl(*follower, 5s)) != "https://example.com/one" && !url.empty()) {
        }
        EXPECT_EQ(url, "https://example.com/one");
    }
    // Without --follow the log command prints what is already recorded and ends, in words where
    // the followers print JSON.
    sim::testing::CommandRun history = device.run({"log"});
    EXPECT_THAT(history.output, HasSubstr("openurl opened https://example.com/one in"));
}

TEST(LiveDevice, TwoBootedRootsNeverSeeEachOther) {
    BootedDevice first({"com.apple.Maps"}, {"com.apple.Maps"});
    BootedDevice second({"com.apple.Maps"}, {"com.apple.Maps"});
    ASSERT_EQ(first.bootRun().code, 0) << first.bootRun().output;
    ASSERT_EQ(second.bootRun().code, 0) << second.bootRun().output;
    pid_t firstMaps = bootedPids(first.bootRun().output)["com.apple.Maps"];
    pid_t secondMaps = bootedPids(second.bootRun().output)["com.apple.Maps"];
    ASSERT_NE(firstMaps, secondMaps);

    // Both devices run the same app with Duskveil on, and the setting is changed in the first
    // only, so whatever moves in the second came across the roots.
    ASSERT_EQ(first.run({"settings", "set", "enabled", "true"}).code, 0);
    json firstApps = waitForApps(first, [](const json& a) {
        return appEntry(a, "com.apple.Maps")["maps"][0].value("look", "") == "night";
    });
    EXPECT_EQ(appEntry(firstApps, "com.apple.Maps")["maps"][0].value("look", ""), "night");
    // The same pid as at boot: the look changed in the running app, not through a restart.
    EXPECT_EQ(appEntry(firstApps, "com.apple.Maps").value("pid", 0), firstMaps);
    json secondApps = second.json({"apps", "--json"});
    EXPECT_EQ(appEntry(secondApps, "com.apple.Maps")["maps"][0].value("look", ""), "day");
    EXPECT_EQ(appEntry(secondApps, "com.apple.Maps").value("pid", 0), secondMaps);
    // The look alone could stay day for a while; a reload in the log would show that the change
    // had reached the second device.
    EXPECT_TRUE(eventsOf(second, "settings-reloaded").empty());

    first.shutDown();
    EXPECT_FALSE(sim::testing::processRuns(firstMaps));
    // The first device's shutdown has to end its own processes and leave those of the second
    // running.
    EXPECT_TRUE(sim::testing::processRuns(secondMaps));
    EXPECT_EQ(second.json({"device", "status", "--json"}).value("booted", false), true);
}

}  // namespace

// Erasing a booted device would pull its files from under its processes: refused, in one line,
// with the device still booted and the user's setting kept.
TEST(LiveDevice, EraseIsRefusedWhileBootedAndChangesNothing) {
    BootedDevice device({"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    // Two traces for the refused erase to leave alone: a setting and an installed app. Both are
    // looked at again below.
    ASSERT_EQ(device.run({"settings", "set", "enabled", "on"}).code, 0);
    ASSERT_EQ(device.run({"device", "install-app", "Tweetbot", "--scheme", "tweetbot"}).code, 0);

    sim::testing::CommandRun erase = device.run({"device", "erase"});
    EXPECT_EQ(erase.code, 1);
    // Standard output, then standard error: nothing on the first, one line on the second.
    EXPECT_EQ(erase.output, "duskveil: the device at " + device.root().path().string() +
                                " is booted: shut it down first (`duskveil device shutdown`)\n");
    EXPECT_EQ(device.run({"settings", "get", "enabled"}).output, "on\n");
    EXPECT_TRUE(std::filesystem::exists(device.root().host("/Applications/Tweetbot.app")));
    EXPECT_TRUE(device.json({"device", "status", "--json"}).value("booted", false));

    device.shutDown();
    EXPECT_EQ(device.run({"device", "erase"}).code, 0);
    // The setting was on before, so off shows that the erase took it away.
    EXPECT_EQ(device.run({"settings", "get", "enabled"}).output, "off\n");
}
