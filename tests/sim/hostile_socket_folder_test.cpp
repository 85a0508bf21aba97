// The device's socket folder (and its process table) against what someone else put in its
// place, with real processes on a fresh temporary root: a link out of the root, a file or a
// FIFO where the folder belongs (or on the way to it) is refused with an error naming the
// path. backboardd never binds its socket, nor boot writes a record, outside the root, and no
// command talks to a socket that a link leads it to.
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/ipc/line_server.h"
#include "sim/ipc/socket_address.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/sim/booted_device.h"

namespace {

namespace fs = std::filesystem;
using sim::testing::CommandRun;
using sim::testing::runDuskveil;
using ::testing::HasSubstr;

struct HostileFolder {
    const char* what;
    const char* at;  // the device path replaced
    std::function<void(const fs::path& at, const fs::path& outside)> lay;
    const char* said;  // what the error says about `at`
};

std::vector<HostileFolder> hostileFolders() {
    return {
        {"the folder a link out of the root", "/var/run/duskveil/sockets",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); },
         "is a link"},
        {"the folder a link to a folder inside the root", "/var/run/duskveil/sockets",
         [](const fs::path& at, const fs::path&) {
             fs::create_directories(at.parent_path() / "elsewhere");
             fs::create_symlink("elsewhere", at);
         },
         "is a link"},
        {"the folder a file", "/var/run/duskveil/sockets",
         [](const fs::path& at, const fs::path&) { std::ofstream(at) << "x"; },
         "is a file, not a folder"},
        {"the folder a FIFO", "/var/run/duskveil/sockets",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a FIFO, not a folder"},
        {"the process table a link out of the root", "/var/run/duskveil/processes",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); },
         "is a link"},
    };
}

// Replaces the device path `c.at` of the root by what the case lays there.
void lay(const sim::testing::TempRoot& root, const HostileFolder& c, const fs::path& outside) {
    const fs::path at = root.host(c.at);
    fs::remove_all(at);
    fs::create_directories(at.parent_path());
    c.lay(at, outside);
}

TEST(HostileSocketFolder, ABootRefusesASocketFolderThatIsNoFolderOfTheDevice) {
    for (const HostileFolder& c : hostileFolders()) {
        sim::testing::TempRoot root;
        testing_support::TempFolder outside("duskveil-outside");
        lay(root, c, outside.path());
        CommandRun run = runDuskveil({"device", "boot", "com.apple.Maps"});
        EXPECT_EQ(run.code, 1) << c.what << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(root.host(c.at).string() + ": " + c.said)) << c.what;
        EXPECT_TRUE(fs::is_empty(outside.path()))
            << c.what << ": something was made outside the root";
        EXPECT_FALSE(fs::exists(root.host("/var/run/duskveil/elsewhere/backboardd"))) << c.what;
        sim::testing::shutDownRoot(root.path());
    }
}

// A server of the test's own outside the root, named as backboardd is: a command that
// followed the link would ask it, and it counts what it is asked.
TEST(HostileSocketFolder, ACommandNeverAsksASocketALinkLeadsTo) {
    sim::testing::TempRoot root;
    testing_support::TempFolder outside("duskveil-outside");
    std::atomic<int> asked{0};
    auto served = sim::ipc::LineServer::start(
        outside.path(), std::string(sim::ipc::kBackboarddSocketName),
        [&asked](const sim::ipc::LineReader::Line&, bool& close) {
            asked.fetch_add(1, std::memory_order_relaxed);
            close = true;
            return std::string(R"({"ok":true,"apps":[]})");
        },
        4096);
    ASSERT_TRUE(served.ok()) << served.error().message;
    const fs::path sockets = root.host("/var/run/duskveil/sockets");
    fs::remove_all(sockets);
    fs::create_symlink(outside.path(), sockets);
    const std::vector<std::string> commands[] = {{"app", "launch", "com.apple.Maps"},
                                                 {"app", "terminate", "com.apple.Maps"},
                                                 {"openurl", "maps://?q=Paris"}};
    for (const std::vector<std::string>& command : commands) {
        CommandRun run = runDuskveil(command);
        EXPECT_EQ(run.code, 1) << command[0] << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(sockets.string() + ": is a link")) << command[0];
    }
    EXPECT_EQ(asked.load(), 0) << "a command asked the server the link leads to";
}

}  // namespace
