// How the console serves many clients at once, slow and hostile ones among them, and how its
// device ends with it: against a real console over a real booted device on a fresh root.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/console/running_console.h"

namespace sim::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The console's sockets on its port in the given TCP state ("08": CLOSE_WAIT, a peer gone and
// the socket not yet closed here), from the kernel's table.
int socketsInState(int port, const std::string& state) {
    char hexPort[8];
    std::snprintf(hexPort, sizeof hexPort, "%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, st;
        fields >> slot >> local >> remote >> st;
        if (st == state && local.ends_with(std::string(":") + hexPort)) ++count;
    }
    return count;
}

// An event stream opened on a connection of its own; its answer's head is read.
std::unique_ptr<HttpConnection> openStream(const RunningConsole& console) {
    auto stream = std::make_unique<HttpConnection>(console.port(), 5s);
    if (!stream->sendRaw(stream->requestText("GET", console.withToken("/api/events"), {}, "")))
        return nullptr;
    std::optional<HttpAnswer> head = stream->readHead();
    if (!head || head->status != 200) return nullptr;
    return stream;
}

class ConsoleServing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { console_ = new RunningConsole({"com.apple.Maps"}); }
    static void TearDownTestSuite() {
        delete console_;
        console_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(console_->started()) << console_->output(); }
    static RunningConsole* console_;
};
RunningConsole* ConsoleServing::console_ = nullptr;

// Streams, slow clients and a crowd of hang-ups at once cost the device's readers nothing:
// every answer of /api/device comes within a second, on new and kept-alive connections.
TEST_F(ConsoleServing, AnswersWithinASecondWhileStreamsAndSlowClientsHoldSockets) {
    constexpr int kOpenStreams = 200, kSlowClients = 50, kClosedStreams = 50;
    std::vector<std::unique_ptr<HttpConnection>> streams;
    for (int i = 0; i < kOpenStreams; ++i) {
        streams.push_back(openStream(*console_));
        ASSERT_TRUE(streams.back()) << "stream " << i << " was not opened";
    }
    // Clients that send their headers one line at a time, a line a second, and never finish.
    std::vector<std::unique_ptr<HttpConnection>> slow;
    const auto slowStart = Clock::now();
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(std::make_unique<HttpConnection>(console_->port()));
        ASSERT_TRUE(slow.back()->sendRaw("GET /api/device HTTP/1.1\r\nHost: 127.0.0.1:" +
                                         std::to_string(console_->port()) + "\r\n"));
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (int line = 0; !done.load(std::memory_order_relaxed); ++line) {
            for (auto& client : slow) client->sendRaw("X-Line-" + std::to_string(line) + ": a\r\n");
            for (int i = 0; i < 10 && !done.load(std::memory_order_relaxed); ++i)
                std::this_thread::sleep_for(100ms);
        }
    });
    std::vector<std::unique_ptr<HttpConnection>> leaving;
    for (int i = 0; i < kClosedStreams; ++i) {
        leaving.push_back(openStream(*console_));
        ASSERT_TRUE(leaving.back());
    }
    for (auto& stream : leaving) stream->close();  // all at once

    HttpConnection keptAlive(console_->port());
    for (int i = 0; i < 10; ++i) {
        for (bool reuse : {false, true}) {
            const auto asked = Clock::now();
            std::optional<HttpAnswer> answer =
                reuse ? keptAlive.request("GET", "/api/device") : console_->get("/api/device");
            const auto took = Clock::now() - asked;
            ASSERT_TRUE(answer) << (reuse ? "kept-alive" : "new connection") << " request " << i;
            EXPECT_EQ(answer->status, 200);
            EXPECT_LT(took, 1s)
                << (reuse ? "kept-alive" : "new connection") << " request " << i << " took "
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        }
    }

    // The hang-ups were seen at once: no socket of the console waits on a peer that is gone.
    auto deadline = Clock::now() + 5s;
    while (socketsInState(console_->port(), "08") > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(socketsInState(console_->port(), "08"), 0) << "sockets left in CLOSE-WAIT";

    // Every open stream is live: each tells of a change made now.
    auto flipped = console_->post("/api/settings/enabled", console_->withToken(), "true");
    ASSERT_TRUE(flipped);
    ASSERT_EQ(flipped->status, 200);
    int told = 0;
    for (auto& stream : streams) {
        std::string seen;
        for (auto until = Clock::now() + 20s;
             seen.find("settings-reloaded") == std::string::npos && Clock::now() < until;) {
            if (std::optional<std::string> chunk = stream->nextChunk()) seen += *chunk;
        }
        told += seen.find("settings-reloaded") != std::string::npos;
    }
    EXPECT_EQ(told, kOpenStreams);

    // The slow clients were dropped once their time for the headers ran out.
    int dropped = 0;
    for (auto& client : slow) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(slowStart + 10s - Clock::now());
        dropped += client->closedByPeer(std::max(left, std::chrono::milliseconds(100)));
    }
    done.store(true, std::memory_order_relaxed);
    trickle.join();
    EXPECT_EQ(dropped, kSlowClients);
    console_->post("/api/settings/enabled", console_->withToken(), "false");
}

TEST_F(ConsoleServing, KeepsAConnectionForAsManyRequestsAsTheClientSends) {
    HttpConnection connection(console_->port());
    for (int i = 0; i < 60; ++i) {
        std::optional<HttpAnswer> answer =
            connection.request("GET", i % 2 ? "/api/log?limit=1" : "/app.js");
        ASSERT_TRUE(answer) << "the connection was cut after " << i << " requests";
        EXPECT_EQ(answer->status, 200);
    }
}

TEST_F(ConsoleServing, RefusesWhatAnotherSitesPageWouldAsk) {
    struct Case {
        const char* what;
        std::string path;
        Headers headers;
        int status;
    };
    const std::string shot = "/api/apps/com.apple.Maps/screenshot.png";
    const std::vector<Case> cases = {
        {"an <img> of another site on the event stream",
         console_->withToken("/api/events"),
         {{"Sec-Fetch-Site", "cross-site"}},
         403},
        {"another site reading the device", "/api/device", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"another port's page loading the script",
         "/app.js",
         {{"Sec-Fetch-Site", "same-site"}},
         403},
        {"the event stream without the token", "/api/events", {}, 403},
        {"a screenshot without the token", shot, {}, 403},
        {"a screenshot with a wrong token", shot + "?token=" + std::string(32, 'f'), {}, 403},
        {"a screenshot with the token", console_->withToken(shot), {}, 200},
        {"a page opened by the person", "/", {{"Sec-Fetch-Site", "none"}}, 200},
        {"the page's own read", "/api/device", {{"Sec-Fetch-Site", "same-origin"}}, 200},
    };
    for (const Case& c : cases) {
        std::optional<HttpAnswer> answer = console_->get(c.path, c.headers);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
    }
}

TEST_F(ConsoleServing, AnswersOneRangeAndAListOfRangesWithTheWholeFileOnce) {
    std::optional<HttpAnswer> whole = console_->get("/app.js");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    std::optional<HttpAnswer> part = console_->get("/app.js", {{"Range", "bytes=10-19"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, whole->body.substr(10, 10));
    EXPECT_EQ(part->header("Content-Range"), "bytes 10-19/" + std::to_string(whole->body.size()));
    std::string many = "bytes=0-";
    for (int i = 0; i < 1000; ++i) many += ",0-";
    std::optional<HttpAnswer> list = console_->get("/app.js", {{"Range", many}});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->body.size(), whole->body.size()) << "a list of ranges multiplied the reply";
    std::optional<HttpAnswer> past = console_->get("/app.js", {{"Range", "bytes=999999-"}});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->status, 416);
}

// The page asks for its display's density; the picture has that many pixels a point.
TEST_F(ConsoleServing, AScreenshotIsDrawnAtTheScaleAsked) {
    auto widthOf = [](const std::string& png) -> std::uint32_t {
        if (png.size() < 24) return 0;  // the header chunk's width: bytes 16 to 19, big-endian
        const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
        return (std::uint32_t{bytes[16]} << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19];
    };
    const std::string shot = "/api/apps/com.apple.Maps/screenshot.png";
    std::optional<HttpAnswer> one = console_->get(console_->withToken(shot + "?scale=1"));
    std::optional<HttpAnswer> two = console_->get(console_->withToken(shot + "?scale=2"));
    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->status, 200) << one->body;
    ASSERT_EQ(two->status, 200) << two->body;
    EXPECT_GT(widthOf(one->body), 0u);
    EXPECT_EQ(widthOf(two->body), 2 * widthOf(one->body));
    for (const char* wrong : {"0", "4", "1.5", "two"}) {
        std::optional<HttpAnswer> refused =
            console_->get(console_->withToken(shot + "?scale=" + wrong));
        ASSERT_TRUE(refused) << wrong;
        EXPECT_EQ(refused->status, 400) << wrong;
    }
}

// A tab closed or reloaded while its pictures come: the client reads the first bytes of a
// large answer and hangs up, so the console's next write meets a connection that is gone.
// That ends the one connection; the console (and every other client) goes on.
TEST_F(ConsoleServing, ClientsHangingUpMidAnswerEndOnlyTheirConnections) {
    constexpr int kHangUps = 24;
    const std::string shot = "/api/apps/com.apple.Maps/screenshot.png?scale=3";
    std::vector<std::thread> clients;
    std::atomic<int> begun{0};  // answers whose first bytes came before the hang-up
    for (int i = 0; i < kHangUps; ++i) {
        clients.emplace_back([&] {
            // A small receive window, so that the answer is still being written at the hang-up.
            support::FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const int small = 2048;
            ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(console_->port()));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return;
            const std::string request =
                "GET " + console_->withToken(shot) +
                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(console_->port()) + "\r\n\r\n";
            if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(request.size()))
                return;
            char first[16];
            pollfd readable{fd.get(), POLLIN, 0};
            if (::poll(&readable, 1, 30000) > 0 && ::read(fd.get(), first, sizeof first) > 0)
                begun.fetch_add(1, std::memory_order_relaxed);
            ::shutdown(fd.get(), SHUT_RDWR);
        });
    }
    for (std::thread& client : clients) client.join();
    ASSERT_EQ(begun.load(), kHangUps);

    std::optional<HttpAnswer> after = console_->get("/api/device");
    ASSERT_TRUE(after) << "the console stopped answering: " << console_->output();
    EXPECT_EQ(after->status, 200);
    std::optional<HttpAnswer> picture = console_->get(console_->withToken(shot));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
}

TEST_F(ConsoleServing, ServesAFaviconAndRefusesHeadersPastTheirLimit) {
    std::optional<HttpAnswer> icon = console_->get("/favicon.svg");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->header("Content-Type"), "image/svg+xml");
    std::optional<HttpAnswer> huge = console_->get("/", {{"X-Filler", std::string(20000, 'x')}});
    EXPECT_TRUE(!huge || huge->status >= 400) << "a 20 KB header was taken";
}

// An app's switch changes nothing in the running app; the restart route starts it again, and
// the new process reads the switch.
TEST_F(ConsoleServing, RestartingAnAppMakesItReadItsSwitch) {
    const std::string id = "com.mapbox.MapboxApp";
    auto appOf = [&](const json& device) {
        for (const json& app : device["apps"])
            if (app["bundleId"] == id) return app;
        return json();
    };
    std::optional<HttpAnswer> before = console_->get("/api/device");
    ASSERT_TRUE(before);
    const json oldApp = appOf(json::parse(before->body));
    ASSERT_EQ(oldApp["duskveil"], "inert");
    auto on = console_->post("/api/settings/Settings-" + id, console_->withToken(), "true");
    ASSERT_TRUE(on);
    ASSERT_EQ(on->status, 200);
    EXPECT_EQ(appOf(json::parse(console_->get("/api/device")->body))["duskveil"], "inert")
        << "a running app decides at its start";

    auto refused = console_->post("/api/apps/" + id + "/restart", {}, "");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << "a restart changes state: it needs the token";
    auto nobody = console_->post("/api/apps/com.example.nobody/restart", console_->withToken(), "");
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->status, 404);

    auto restarted = console_->post("/api/apps/" + id + "/restart", console_->withToken(), "");
    ASSERT_TRUE(restarted);
    ASSERT_EQ(restarted->status, 200) << restarted->body;
    const json answer = json::parse(restarted->body);
    EXPECT_NE(answer["pid"], oldApp["pid"]);
    const json newApp = appOf(json::parse(console_->get("/api/device")->body));
    EXPECT_EQ(newApp["pid"], answer["pid"]);
    EXPECT_EQ(newApp["duskveil"], "active");
}

TEST(ConsoleStart, APortInUseFailsBeforeAnythingIsBooted) {
    int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
    const int port = ntohs(address.sin_port);

    TempRoot root;
    device::setRoot(root.path());
    CommandRun run = runDuskveil({"console", "--port", std::to_string(port)});
    ::close(taken);
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("port " + std::to_string(port) + " is in use"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("booting"), std::string::npos) << run.output;
    EXPECT_FALSE(live::deviceState().booted);
    EXPECT_TRUE(recordedProcesses(root.path() / "var/run/duskveil").empty());
}

// Killed outright, the console cannot shut its device down itself: the device it booted goes
// with it all the same, and the console's picture folder lives in the root, not in /tmp.
TEST(ConsoleLifetime, AConsoleKilledOutrightLeavesNoProcessOfItsDevice) {
    RunningConsole console;
    ASSERT_TRUE(console.started()) << console.output();
    device::setRoot(console.root());
    const std::filesystem::path runFolder = console.root() / "var/run/duskveil";
    std::vector<pid_t> device = recordedProcesses(runFolder);
    ASSERT_GE(device.size(), 3u) << "the supervisor, backboardd and the apps";
    EXPECT_FALSE(std::filesystem::is_empty(console.root() / "var/run/duskveil/consoles"));
    std::optional<ExitStatus> end = console.kill();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->signal, SIGKILL);
    auto deadline = Clock::now() + 10s;
    auto anyRuns = [&] {
        for (pid_t pid : device)
            if (processRuns(pid)) return true;
        return false;
    };
    while (anyRuns() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    for (pid_t pid : device) EXPECT_FALSE(processRuns(pid)) << "pid " << pid << " outlived it";
    // The table may still list a process as a zombie its new parent has not reaped yet.
    for (pid_t pid : recordedProcesses(runFolder))
        EXPECT_FALSE(processRuns(pid)) << "pid " << pid << " of the device still runs";
}

}  // namespace
}  // namespace sim::testing
