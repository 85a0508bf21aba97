// Device roots that are the machine's own "/" are refused by every command, before any write.
//
// Each command runs in a read-only view of the machine (read_only_host.h): were a refusal
// missing, the command would meet a read-only "/" instead of laying a device over the host.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hardening/read_only_host.h"
#include "tests/sim/line_peer.h"
#include "tests/tools/command_walk.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using hardening::testing::runReadOnly;

struct RefusalCase {
    std::string what;
    std::vector<std::string> arguments;  // after the program name
    std::vector<std::string> environment;
    std::string says;  // a part of the error line
};

TEST(RootRefusal, EveryCommandRefusesTheMachinesOwnRoot) {
    if (!hardening::testing::readOnlyViewAvailable()) {
        GTEST_SKIP() << "user namespaces are not available, so no read-only view can be made";
    }
    tools::testing::TempFolder folder;
    const fs::path linkToHostRoot = folder.path() / "host";
    fs::create_directory_symlink("/", linkToHostRoot);
    fs::path upToHostRoot = folder.path() / "a";
    for (auto part = folder.path().begin(); part != folder.path().end(); ++part) {
        if (*part != "/") upToHostRoot /= "..";
    }
    upToHostRoot /= "..";  // one more for "a" itself

    const std::string own = "this machine's own \"/\"";
    std::vector<RefusalCase> cases = {
        {"empty", {"device", "init", "--root", ""}, {}, "the device root is empty"},
        {"slash", {"device", "init", "--root", "/"}, {}, own},
        {"double slash", {"device", "init", "--root", "//"}, {}, own},
        {"dot-dot", {"device", "init", "--root", upToHostRoot.string()}, {}, own},
        {"symlink", {"device", "init", "--root", linkToHostRoot.string()}, {}, own},
        {"environment", {"device", "init"}, {"DUSKVEIL_ROOT=/"}, own},
    };
    // Every command that works on a device, found by walking the tree of commands and run as
    // its help's example shows it, given "/".
    for (const tools::testing::WalkedCommand& command : tools::testing::everyCommand()) {
        if (command.traits.device == tools::DeviceUse::None) continue;
        std::vector<std::string> arguments = command.example;
        arguments.insert(arguments.end(), {"--root", "/"});
        cases.push_back({command.name(), arguments, {}, own});
        if (command.name() == "demo") continue;  // without --root it makes a fresh root of its own
        cases.push_back({command.name() + " (environment)",
                         command.example,
                         {"DUSKVEIL_ROOT=" + linkToHostRoot.string()},
                         own});
    }

    for (const RefusalCase& c : cases) {
        std::vector<std::string> argv = {"duskveil"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto run = runReadOnly(DUSKVEIL_TOOL_PATH, argv,
                               sim::testing::environmentWith(c.environment, {"DUSKVEIL_ROOT"}));
        ASSERT_NE(run.status, 125) << "no read-only view for " << c.what;
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.find("Read-only file system"), std::string::npos)
            << c.what << " tried to write before refusing: " << run.err;
    }
}

// Copies `from` to `to` with system calls only, for a forked child.
bool copyFile(const char* from, const char* to) {
    int in = ::open(from, O_RDONLY);
    int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0755);
    bool copied = in >= 0 && out >= 0;
    char buffer[8192];
    for (ssize_t n; copied && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        copied = n > 0 && ::write(out, buffer, static_cast<std::size_t>(n)) == n;
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return copied;
}

// The device's killall installed as the machine's own "/usr/bin/killall" would take the whole
// machine for its root. In the read-only view, a scratch /usr/bin holds it there.
TEST(RootRefusal, TheDevicesKillallRefusesToRunAsTheMachinesOwn) {
    if (!hardening::testing::readOnlyViewAvailable()) {
        GTEST_SKIP() << "user namespaces are not available, so no read-only view can be made";
    }
    auto run = runReadOnly("/usr/bin/killall", {"killall", "-9", "backboardd"}, {}, [] {
        return ::mount("tmpfs", "/usr/bin", "tmpfs", MS_NOSUID, "size=64m") == 0 &&
               copyFile(DEVICE_KILLALL_PATH, "/usr/bin/killall");
    });
    ASSERT_NE(run.status, 125) << "no scratch /usr/bin in the read-only view";
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("this machine's own \"/\""), std::string::npos) << run.err;
}

}  // namespace
