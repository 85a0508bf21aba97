// The line server of the device's sockets: answers per connection, many clients at once,
// roots too long for sun_path, stale sockets, and one server per name.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ipc/line_client.h"
#include "sim/ipc/line_server.h"
#include "sim/ipc/peer_check.h"
#include "sim/ipc/socket_address.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace std::chrono_literals;
using sim::ipc::LineClient;
using sim::ipc::LineServer;

// The handler echoes each line, answers one over the limit of 64 with "too long" and asks for the
// connection to close on "bye". A failed start is recorded as a test failure and gives null, so
// callers assert the pointer before they connect.
std::unique_ptr<LineServer> startEcho(const std::filesystem::path& folder, const std::string& name,
                                      std::atomic<int>* served = nullptr) {
    auto started = LineServer::start(
        folder, name,
        [served](const sim::ipc::LineReader::Line& line, bool& close) {
            // A plain count with no other data hanging on it, so relaxed order is enough.
            if (served) served->fetch_add(1, std::memory_order_relaxed);
            close = line.text == "bye";
            return line.tooLong ? std::string("too long") : "echo " + line.text;
        },
        64);
    if (!started) {
        ADD_FAILURE() << started.error().message;
        return nullptr;
    }
    return std::move(started).value();
}

// Throws because the ASSERT macros work only in functions that return void.
LineClient connectTo(const std::filesystem::path& folder, const std::string& name) {
    auto connected = LineClient::connect(folder, name);
    if (!connected) throw std::runtime_error("no connection");
    return std::move(connected).value();
}

TEST(LineServer, AnswersEachLineAndEndsAConnectionWhenTheHandlerSays) {
    sim::testing::TempRoot root;
    const auto folder = root.path() / "sockets";
    auto server = startEcho(folder, "echo");
    ASSERT_TRUE(server);
    LineClient client = connectTo(folder, "echo");
    EXPECT_EQ(client.request("one", 2s), "echo one");
    EXPECT_EQ(client.request("two", 2s), "echo two");
    // 100 characters against the limit of 64: the reply is to the marked line, and the connection
    // stays open.
    EXPECT_EQ(client.request(std::string(100, 'x'), 2s), "too long");
    EXPECT_EQ(client.request("after", 2s), "echo after");  // a long line leaves the next clean
    // close is set while the reply is still returned, so the client gets this answer first and the
    // end of the connection after it.
    EXPECT_EQ(client.request("bye", 2s), "echo bye");
    EXPECT_EQ(client.readLine(1s), std::nullopt);  // the server closed it
}

TEST(LineServer, ServesARootWhosePathIsLongerThanASocketAddressHolds) {
    sim::testing::TempRoot root;
    // sun_path holds 108 bytes on Linux, and this folder alone reaches at least 200 characters
    // before the socket's 45-character name is added.
    std::filesystem::path folder = root.path();
    while (folder.string().size() < 200) folder /= "a-rather-long-folder-name";
    folder /= "sockets";
    auto server = startEcho(folder, "app-com.example.with.a.long.bundle.identifier");
    ASSERT_TRUE(server);
    LineClient client = connectTo(folder, "app-com.example.with.a.long.bundle.identifier");
    EXPECT_EQ(client.request("hello", 2s), "echo hello");
}

TEST(LineServer, ManyClientsAtOnceEachGetTheirOwnAnswers) {
    sim::testing::TempRoot root;
    const auto folder = root.path() / "sockets";
    std::atomic<int> served{0};
    auto server = startEcho(folder, "echo", &served);
    ASSERT_TRUE(server);
    constexpr int kClients = 8, kLines = 50;
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            LineClient client = connectTo(folder, "echo");
            for (int n = 0; n < kLines; ++n) {
                std::string line = std::to_string(c) + ":" + std::to_string(n);
                if (client.request(line, 5s) != "echo " + line) wrong.fetch_add(1);
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // 8 clients with 50 lines each make 400 calls: no line was lost or handled twice. The count is
    // final only after the joins above.
    EXPECT_EQ(served.load(), kClients * kLines);
}

TEST(LineServer, OneServerPerNameAndItsSocketGoesWithIt) {
    sim::testing::TempRoot root;
    const auto folder = root.path() / "sockets";
    {
        auto server = startEcho(folder, "echo");
        ASSERT_TRUE(server);
        // The first server is still alive here. The refused start must leave that server's socket
        // in place, which the exists check below confirms.
        auto second = LineServer::start(
            folder, "echo", [](const auto&, bool&) { return std::string(); }, 64);
        ASSERT_FALSE(second.ok());
        EXPECT_NE(second.error().message.find("already serves"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(folder / "echo"));
    }
    // The server went out of scope with the block, and its destructor has to take the socket file
    // along.
    EXPECT_FALSE(std::filesystem::exists(folder / "echo"));
    auto connected = LineClient::connect(folder, "echo");
    ASSERT_FALSE(connected.ok());
    EXPECT_EQ(connected.error(), sim::ipc::ConnectFailure::NoSocket);
}

// A socket file left by a process that is gone: bound, never served.
void leaveStaleSocket(const std::filesystem::path& folder, const std::string& name) {
    support::Result<sim::ipc::SocketFolder> open = sim::ipc::openSocketFolder(folder, true);
    ASSERT_TRUE(open.ok());
    // No listen call follows, and closing a Unix socket does not remove its file, so the path
    // stays while a connection to it is refused.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = open->addressOf(name);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                     sim::ipc::socketAddressLength(address)),
              0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(folder / name));
}

TEST(LineServer, AStaleSocketIsRemovedByAClientAndReplacedByANewServer) {
    sim::testing::TempRoot root;
    const auto folder = root.path() / "sockets";
    leaveStaleSocket(folder, "gone");
    auto connected = LineClient::connect(folder, "gone");
    ASSERT_FALSE(connected.ok());
    EXPECT_EQ(connected.error(), sim::ipc::ConnectFailure::StaleSocket);
    EXPECT_FALSE(std::filesystem::exists(folder / "gone"));

    // This time no client cleans up first: the new server itself has to take over the path of the
    // dead one.
    leaveStaleSocket(folder, "echo");
    auto server = startEcho(folder, "echo");
    ASSERT_TRUE(server);
    LineClient client = connectTo(folder, "echo");
    EXPECT_EQ(client.request("back", 2s), "echo back");
}

TEST(LineServer, ThePeerOfAConnectionIsThisUser) {
    // Both ends of a socketpair are made by this process, so the credentials to expect are its
    // own.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::optional<sim::ipc::PeerCredentials> peer = sim::ipc::peerCredentials(pair[0]);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->uid, ::geteuid());
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_TRUE(sim::ipc::peerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
}

}  // namespace
