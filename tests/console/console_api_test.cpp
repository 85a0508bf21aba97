// The console's API and its refusals, against a real console serving a real booted device on
// a fresh temporary root.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "sim/log/event_log.h"
#include "tests/console/running_console.h"

namespace sim::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The apps the shared console is started with as enabled. Tests rely on an app outside this list,
// com.mapbox.MapboxApp, being inert and staying day when the switch is on.
const std::vector<std::string> kEnabled = {"com.apple.Maps", "com.google.Maps"};

// A missing answer or a status other than 200 gives null, and a body that does not parse gives a
// discarded value, as exceptions are turned off for the parse. Neither is an object, so
// is_object() tells a caller whether there is a device to look into.
json getJson(const RunningConsole& console, const std::string& path) {
    auto result = console.get(path);
    if (!result || result->status != 200) return json();
    return json::parse(result->body, nullptr, false);
}

// The pointer leads into `device` and lasts no longer than it; null when no app has the id.
// `device` must hold "apps", because indexing a const json neither adds a missing key nor reports
// it.
const json* appOf(const json& device, const std::string& bundleId) {
    for (const json& app : device["apps"])
        if (app["bundleId"] == bundleId) return &app;
    return nullptr;
}

// A key without a row gives an empty string, which matches neither "on" nor "off", so a comparison
// with either fails plainly.
std::string rowValue(const json& device, const std::string& key) {
    for (const json& row : device["settings"]["rows"])
        if (row["key"] == key) return row["value"];
    return "";
}

// Asks /api/device until `holds` says yes or 20 s pass; the last answer.
template <typename Holds>
json waitForDevice(const RunningConsole& console, Holds holds) {
    json device;
    // The sleep stands in the loop's step, so it runs between two asks and not after the answer
    // that satisfies `holds`. Running out of time is not reported: callers must check the returned
    // device again.
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
        device = getJson(console, "/api/device");
        // The type is checked first because `holds` indexes into the device, which a failed
        // request does not give.
        if (device.is_object() && holds(device)) break;
    }
    return device;
}

// An app without maps answers false, so a look is not confirmed by an empty list. Negated, the
// call therefore means that some map looks different or that there is none.
bool allMapsLook(const json& app, const std::string& look) {
    if (app["maps"].empty()) return false;
    for (const json& map : app["maps"])
        if (map["look"] != look) return false;
    return true;
}

// One console and its device serve all the tests of this fixture, so a change made by one is seen
// by the next. A test that flips the switch, sets noctis or writes the settings file has to put it
// back.
class ConsoleApi : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { console_ = new RunningConsole(kEnabled); }
    static void TearDownTestSuite() {
        delete console_;
        console_ = nullptr;
    }
    // A fatal failure here keeps the test's body from running, so the bodies can use the console
    // without asking whether it started.
    void SetUp() override { ASSERT_TRUE(console_->started()) << console_->output(); }
    static RunningConsole* console_;
};
RunningConsole* ConsoleApi::console_ = nullptr;

TEST_F(ConsoleApi, PrintsItsAddressWithARandomToken) {
    EXPECT_EQ(console_->token().size(), 32u);
    EXPECT_NE(console_->output().find("http://127.0.0.1:" + std::to_string(console_->port()) +
                                      "/?token=" + console_->token()),
              std::string::npos);
}

TEST_F(ConsoleApi, ListensOnTheLoopbackAddressOnly) {
    std::ifstream table("/proc/net/tcp");
    char port[8];
    // The kernel's table writes ports as four upper-case hex digits: port 8080 stands there as
    // 1F90.
    std::snprintf(port, sizeof port, "%04X", console_->port());
    std::string line, listeners;
    while (std::getline(table, line)) {
        // "sl local_address rem_address st ...": a listener has state 0A.
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.ends_with(std::string(":") + port)) listeners += local + " ";
    }
    EXPECT_EQ(listeners, "0100007F:" + std::string(port) + " ");
}

TEST_F(ConsoleApi, DescribesEveryAppItsMapsAndTheSettingsRows) {
    json device = getJson(*console_, "/api/device");
    ASSERT_TRUE(device.is_object());
    ASSERT_GE(device["apps"].size(), 9u) << device.dump(1);
    for (const json& app : device["apps"]) {
        EXPECT_TRUE(app["pid"].is_number()) << app.dump();
        const bool mapless = app["bundleId"] == "com.apple.mobilemail" ||
                             app["bundleId"] == "com.apple.mobilesafari";
        // Compared as two booleans, this checks both directions: the mail and browser apps must
        // have no maps, and every other app must have at least one.
        EXPECT_EQ(app["maps"].empty(), mapless) << app.dump();
        for (const json& map : app["maps"]) {
            EXPECT_FALSE(map["class"].get<std::string>().empty());
            EXPECT_EQ(map["look"], "day") << app.dump();
        }
    }
    EXPECT_EQ((*appOf(device, "com.apple.Maps"))["duskveil"], "active");
    EXPECT_EQ((*appOf(device, "com.mapbox.MapboxApp"))["duskveil"], "inert");
    EXPECT_EQ(rowValue(device, "enabled"), "off");
    EXPECT_EQ(rowValue(device, "Settings-com.apple.Maps"), "on");
    EXPECT_EQ(device["noctis"], "absent");

    json products = getJson(*console_, "/api/pages/my_tweaks");
    ASSERT_TRUE(products.is_object());
    EXPECT_EQ(products["title"], "My Tweaks");
    EXPECT_GE(products["rows"].size(), 2u);
}

TEST_F(ConsoleApi, AScreenshotIsThePngOfTheAppsScreen) {
    auto shot = console_->get(console_->withToken("/api/apps/com.apple.Maps/screenshot.png"));
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->status, 200);
    EXPECT_EQ(shot->header("Content-Type"), "image/png");
    // These eight bytes are the signature each PNG file begins with. The comparison is of raw
    // bytes, so a text or an error page under the right content type would fail.
    EXPECT_EQ(shot->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(shot->header("X-Duskveil-Looks"), "day") << "Maps shows one map, by day";
    auto google = console_->get(console_->withToken("/api/apps/com.google.Maps/screenshot.png"));
    ASSERT_TRUE(google);
    // The header lists one look for each map, joined by commas: two maps by day give "day,day".
    EXPECT_EQ(google->header("X-Duskveil-Looks"), "day,day");
    auto nobody = console_->get(console_->withToken("/api/apps/com.example.nobody/screenshot.png"));
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->status, 404);
}

// Each refused request leaves the switch as it was: the refusal happens before any route.
TEST_F(ConsoleApi, RefusesForeignHostsOriginsAndRequestsWithoutTheToken) {
    const std::string own = "127.0.0.1:" + std::to_string(console_->port());
    struct Case {
        const char* what;
        Headers headers;
        int status;
    };
    // The last two rows carry the right token, so their refusal can come only from the Origin or
    // the Host. A wrong host has its own status, 421, where the others get 403.
    const std::vector<Case> cases = {
        {"no token", {}, 403},
        {"a wrong token", {{"X-Duskveil-Token", std::string(32, '0')}}, 403},
        {"another site's page", console_->withToken({{"Origin", "http://attacker.example"}}), 403},
        {"a rebound host name",
         console_->withToken({{"Host", "attacker.example:" + std::to_string(console_->port())}}),
         421},
    };
    for (const Case& c : cases) {
        auto result = console_->post("/api/settings/enabled", c.headers, "true");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
        result = console_->post("/api/tap", c.headers, "Respring");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what;
    }
    auto read = console_->get("/api/device", {{"Host", "rebound.example:80"}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 421) << "a rebound page cannot even read the device";
    EXPECT_EQ(rowValue(getJson(*console_, "/api/device"), "enabled"), "off");
    // The status alone would not show a tap that was carried out and then answered with a refusal,
    // so the log is searched for the event a respring leaves.
    json log = getJson(*console_, "/api/log?limit=1000");
    for (const json& event : log) EXPECT_NE(event["event"], "respring") << event.dump();
}

TEST_F(ConsoleApi, RefusesLargeBodiesAndPathsOutsideThePage) {
    // The token is sent along, so the refusal is owed to the body's size and not to a missing
    // token.
    auto large = console_->post("/api/tap", console_->withToken(), std::string(64 * 1024, 'x'));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
    for (const char* path :
         {"/../../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/..%2f..%2fetc%2fpasswd",
          "/web/index.html", "/api/../../etc/hosts"}) {
        auto result = console_->get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        // A passwd file begins with the "root:" entry, so this catches its content even when it
        // comes under a 404.
        EXPECT_EQ(result->body.find("root:"), std::string::npos) << path;
    }
    auto page = console_->get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Duskveil console"), std::string::npos);
}

TEST_F(ConsoleApi, RefusesBodiesThatAreNotWhatTheRouteTakes) {
    struct Case {
        const char* path;
        const char* body;
        int status;
    };
    // 400 stands for a body the route cannot take, 404 for a setting or row that does not exist.
    // The unknown names come with well-formed bodies, so just one thing is wrong in each row.
    for (const Case& c :
         {Case{"/api/settings/enabled", "yes", 400}, Case{"/api/settings/noSuchKey", "true", 404},
          Case{"/api/noctis", "maybe", 400}, Case{"/api/tap", "", 400},
          Case{"/api/tap", "No Such Row", 404}}) {
        auto result = console_->post(c.path, console_->withToken(), c.body);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path << " " << c.body << ": " << result->body;
    }
}

// A switch flipped through the API reaches every app through the device's own road, and the
// event stream tells of it. Both in one test: they share the one change.
TEST_F(ConsoleApi, ASwitchTurnsEveryEnabledAppNightAndTheEventsTellOfIt) {
    std::promise<std::string> firstReload;
    std::atomic<bool> done{false};
    std::promise<void> streamOpen;
    std::thread listener([&] {
        // The short read timeout brings the loop below back to `done` and the deadline every 2 s
        // at the latest when the stream is silent.
        HttpConnection stream(console_->port(), 2s);
        std::optional<HttpAnswer> head;
        if (stream.sendRaw(stream.requestText("GET", console_->withToken("/api/events"), {}, "")))
            head = stream.readHead();
        // Set even when the request failed, or the main thread would wait for ever. `head` is then
        // empty, the loop is skipped and the empty text fails the expectations below.
        streamOpen.set_value();
        std::string seen;
        auto deadline = std::chrono::steady_clock::now() + 40s;
        while (head && head->status == 200 && !done.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() < deadline) {
            std::optional<std::string> chunk = stream.nextChunk();
            if (!chunk) continue;  // nothing within the read's timeout: look again
            seen += *chunk;
            // All the text so far is searched, not just the new chunk, since an event's name may
            // be split between two chunks.
            if (seen.find("\"settings-reloaded\"") != std::string::npos) break;
        }
        firstReload.set_value(seen);
    });
    streamOpen.get_future().wait();
    // The stream is open once its answer's head came; a change made again until the stream
    // has told of one, in case an app's reload came before the console's subscription.
    std::future<std::string> stream = firstReload.get_future();
    auto flipped = console_->post("/api/settings/enabled", console_->withToken(), "true\n");
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->status, 200) << flipped->body;
    // Each round waits up to 1 s for the listener before posting again, so this lasts about 20 s
    // at most and ends as soon as a reload was seen.
    for (int i = 0; i < 20 && stream.wait_for(1s) != std::future_status::ready; ++i)
        console_->post("/api/settings/enabled", console_->withToken(), "true");
    // Must come before the get: a listener that has seen no reload would otherwise read on until
    // its 40 s deadline. Relaxed order is enough, as the text itself is handed over by the
    // promise.
    done.store(true, std::memory_order_relaxed);
    std::string events = stream.get();
    listener.join();
    EXPECT_NE(events.find("data: {"), std::string::npos) << events;
    EXPECT_NE(events.find("\"settings-reloaded\""), std::string::npos) << events;

    json device = waitForDevice(*console_, [](const json& d) {
        return allMapsLook(*appOf(d, "com.apple.Maps"), "night") &&
               !allMapsLook(*appOf(d, "com.google.Maps"), "day");
    });
    EXPECT_EQ(rowValue(device, "enabled"), "on");
    EXPECT_TRUE(allMapsLook(*appOf(device, "com.apple.Maps"), "night")) << device.dump(1);
    EXPECT_FALSE(allMapsLook(*appOf(device, "com.google.Maps"), "day")) << device.dump(1);
    EXPECT_TRUE(allMapsLook(*appOf(device, "com.mapbox.MapboxApp"), "day"))
        << "an app switched off stays day";

    // Puts the shared device back to day with the switch off, which other tests of the fixture
    // expect to find.
    auto back = console_->post("/api/settings/enabled", console_->withToken(), "false");
    ASSERT_TRUE(back);
    device = waitForDevice(
        *console_, [](const json& d) { return allMapsLook(*appOf(d, "com.apple.Maps"), "day"); });
    EXPECT_TRUE(allMapsLook(*appOf(device, "com.apple.Maps"), "day"));
}

TEST_F(ConsoleApi, ButtonsAndNoctisTakeTheDevicesOwnRoads) {
    auto mail = console_->post("/api/tap", console_->withToken(), "Email Support");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->status, 200) << mail->body;
    // The tap's answer does not show that the mail app has taken the URL, so the device is asked
    // until the app reports one.
    json device = waitForDevice(*console_, [](const json& d) {
        return (*appOf(d, "com.apple.mobilemail"))["lastURL"].is_string();
    });
    // rfind from position 0 can match only at the very start, so a result of 0 means the URL
    // begins with "mailto:".
    EXPECT_EQ(
        (*appOf(device, "com.apple.mobilemail"))["lastURL"].get<std::string>().rfind("mailto:", 0),
        0u);

    auto product = console_->post("/api/tap?page=my_tweaks", console_->withToken(), "Quiet Hours");
    ASSERT_TRUE(product);
    EXPECT_EQ(product->status, 200) << product->body;
    device = waitForDevice(*console_, [](const json& d) {
        const json& url = (*appOf(d, "com.apple.mobilesafari"))["lastURL"];
        return url.is_string() && url.get<std::string>().ends_with("com.kestrane.quiethours");
    });
    EXPECT_TRUE((*appOf(device, "com.apple.mobilesafari"))["lastURL"].is_string());

    // "absent" comes last because the shared device began that way and the test describing it
    // expects that state.
    for (const char* state : {"on", "off", "absent"}) {
        auto set = console_->post("/api/noctis", console_->withToken(), state);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->status, 200);
        EXPECT_EQ(getJson(*console_, "/api/device")["noctis"], state);
    }
}

// Stopped while a page listens to its events: the stream ends with it instead of holding the
// server's worker (and the console's exit) until its next keep-alive.
TEST(ConsoleLifetime, ShutsDownTheDeviceItBootedEvenWithAStreamOpen) {
    RunningConsole console;
    ASSERT_TRUE(console.started()) << console.output();
    device::setRoot(console.root());
    ASSERT_TRUE(live::deviceState().booted);
    std::promise<void> streamOpen;
    std::atomic<bool> streamEnded{false};
    std::thread listener([&] {
        // The 30 s timeout lies well past the 12 s allowed below. A read that merely gave up would
        // end the loop too late, so passing the limit shows that the stream itself was ended.
        HttpConnection stream(console.port(), 30s);
        if (stream.sendRaw(stream.requestText("GET", console.withToken("/api/events"), {}, "")))
            (void)stream.readHead();
        streamOpen.set_value();
        while (std::optional<std::string> chunk = stream.nextChunk()) {
            if (chunk->empty()) break;  // the stream's end
        }
        streamEnded.store(true, std::memory_order_relaxed);
    });
    streamOpen.get_future().wait();
    auto stopping = std::chrono::steady_clock::now();
    // The console is stopped before the join: the listener stays in its read until the stream
    // ends, and joining first would wait out its timeout.
    std::optional<ExitStatus> end = console.stop();
    listener.join();
    EXPECT_TRUE(streamEnded.load(std::memory_order_relaxed));
    // Measured after the join, so the limit covers the console's exit and the listener's end
    // together.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 12s)
        << "the open stream held the console up";
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->succeeded()) << end->describe();
    device::setRoot(console.root());
    EXPECT_FALSE(live::deviceState().booted);
    EXPECT_TRUE(recordedProcesses(console.root() / "var/run/duskveil").empty());
}

TEST(ConsoleLifetime, LeavesADeviceItFoundBootedAsItWas) {
    BootedDevice booted({"com.apple.Maps"});
    ASSERT_EQ(booted.bootRun().code, 0) << booted.bootRun().output;
    {
        RunningConsole console({}, &booted.root());
        ASSERT_TRUE(console.started()) << console.output();
        json device = getJson(console, "/api/device");
        EXPECT_TRUE((*appOf(device, "com.apple.Maps"))["pid"].is_number());
        // Only Maps was booted. A null pid for Google shows that the console serves the device it
        // found and started no further app on it.
        EXPECT_TRUE((*appOf(device, "com.google.Maps"))["pid"].is_null());
        std::optional<ExitStatus> end = console.stop();
        ASSERT_TRUE(end);
        EXPECT_TRUE(end->succeeded());
    }
    // The console is gone with the scope above, while `booted` still lives, so a device found down
    // here would have been stopped by the console.
    device::setRoot(booted.root().path());
    EXPECT_TRUE(live::deviceState().booted);
}

}  // namespace
// A line nested far deeper than any event, put in the log by hand: the log route shows it as a
// note and the console, which reads the log for every page load and every stream, lives on.
TEST_F(ConsoleApi, ALogLineNestedDeepIsANoteAndTheConsoleLivesOn) {
    device::setRoot(console_->root());
    const std::filesystem::path file = sim::log::eventLogFile();
    // The temporary stream is flushed and closed at the end of this statement, so the line is in
    // the file before the next event is appended behind it.
    std::ofstream(file, std::ios::app)
        << std::string(30000, '[') << std::string(30000, ']') << "\n";
    // This event follows the deep line; finding it in the answer shows that reading goes on past a
    // line that cannot be shown.
    ASSERT_TRUE(sim::log::appendEvent("tick", {{"after", true}}));
    json log = getJson(*console_, "/api/log?limit=1000");
    ASSERT_TRUE(log.is_array());
    bool noted = false, after = false;
    for (const json& event : log) {
        noted = noted || (event.value("event", "") == "unreadable-line" &&
                          event.value("why", "").find("nested deeper") != std::string::npos);
        after = after || event.value("after", false);
    }
    EXPECT_TRUE(noted) << log.dump();
    EXPECT_TRUE(after);
    EXPECT_TRUE(getJson(*console_, "/api/device").is_object());
}

// A settings file the page reads but will not replace (an XML date's fraction, which writing
// back would drop): the switch's change is not made, and the POST says so with 409.
TEST_F(ConsoleApi, ASwitchTheFileCannotTakeIsAConflict) {
    device::setRoot(console_->root());
    const std::filesystem::path file =
        console_->root() / "var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";
    // Stays empty when there is no settings file yet, which later decides between removing the
    // test's file and writing the old content back.
    std::string before;
    if (std::filesystem::exists(file)) before = tools::testing::readWhole(file);
    const std::string held =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>enabled</key><false/><key>when</key><date>2001-01-01T00:00:00.5Z</date>"
        "</dict></plist>\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << held;
    auto result = console_->post("/api/settings/enabled", console_->withToken(), "true");
    const std::string after = tools::testing::readWhole(file);
    // The old state is restored before the first assertion, because a failing ASSERT leaves the
    // test at once and the held file would stay for the tests after it.
    if (before.empty())
        std::filesystem::remove(file);
    else
        std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 409) << result->body;
    EXPECT_NE(result->body.find("was not changed to on"), std::string::npos) << result->body;
    // Byte for byte the same: a refused change must not reformat the file or drop the date's
    // fraction.
    EXPECT_EQ(after, held);
}

}  // namespace sim::testing
