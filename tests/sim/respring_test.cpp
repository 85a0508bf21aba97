// Respring under boot: the device's killall ends backboardd, and boot brings the user
// interface back with its apps.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/backboardd/boot_supervisor.h"
#include "sim/device/child_process.h"
#include "sim/device/process_table.h"
#include "support/read_file.h"
#include "tests/fixtures/required.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace std::chrono_literals;

// Waits until `name` runs under a pid not in `old`, and answers it; 0 after 10 s.
pid_t waitForNewProcess(const std::filesystem::path& runFolder, const std::string& name,
                        const std::vector<pid_t>& old = {}) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline;) {
        for (pid_t pid : sim::findProcesses(runFolder, name)) {
            if (std::find(old.begin(), old.end(), pid) == old.end()) return pid;
        }
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

bool running(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0;
}

// True once `pid` has ended: gone (its stat unreadable, or failing to read as it is reaped),
// or a zombie that its new parent has yet to reap.
bool ended(pid_t pid) {
    const std::string text =
        support::readWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
    for (auto deadline = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        if (ended(pid)) return true;
    }
    return ended(pid);
}

// However boot ends, its backboardd and every app of its root end with it, within a second:
// no process is left running, adopted by init.
TEST(Boot, WhenBootEndsForAnyReasonItsProcessesEnd) {
    for (int signal : {SIGKILL, SIGUSR1, SIGTERM}) {
        SCOPED_TRACE(::strsignal(signal));
        sim::testing::TempRoot root;
        sim::SpawnOptions quiet;
        quiet.standardOutput = sim::stream::Discard{};
        sim::ChildProcess boot = testing_support::required(sim::ChildProcess::spawn(
            DUSKVEIL_BINARY, {"duskveil", "boot", "com.apple.Maps", "com.google.Maps"}, quiet));
        const std::vector<pid_t> started = {waitForNewProcess(root.runFolder(), "backboardd"),
                                            waitForNewProcess(root.runFolder(), "Maps"),
                                            waitForNewProcess(root.runFolder(), "GoogleMaps")};
        for (pid_t pid : started) ASSERT_NE(pid, 0);

        boot.signal(signal);
        ASSERT_TRUE(boot.waitFor(10s)) << "boot ended";
        for (pid_t pid : started) {
            EXPECT_TRUE(endsWithin(pid, 1s)) << "pid " << pid << " ended with boot";
            if (!ended(pid)) ::kill(pid, SIGKILL);  // leave nothing behind for the next case
        }
    }
}

// A backboardd that keeps ending is given up on: more than ten ends within the window end
// boot with an error, and its last user interface with it. The window is lengthened from its
// ten seconds, so that eleven restarts of a loaded machine (or one under sanitizers) fall
// within it as they do on a quiet one.
TEST(Boot, GivesUpWithAnErrorWhenBackboarddKeepsEnding) {
    sim::testing::TempRoot root;
    ASSERT_EQ(::setenv(sim::kRestartWindowVariable, "600", 1), 0);  // inherited by boot
    sim::SpawnOptions quiet;
    quiet.standardOutput = sim::stream::Discard{};
    sim::ChildProcess boot = testing_support::required(
        sim::ChildProcess::spawn(DUSKVEIL_BINARY, {"duskveil", "boot", "com.apple.Maps"}, quiet));
    std::vector<pid_t> ended;
    for (int i = 0; i < 11; ++i) {
        pid_t backboardd = waitForNewProcess(root.runFolder(), "backboardd", ended);
        ASSERT_NE(backboardd, 0) << "backboardd number " << i + 1 << " started";
        ::kill(backboardd, SIGKILL);
        ended.push_back(backboardd);
    }
    auto end = boot.waitFor(10s);
    ::unsetenv(sim::kRestartWindowVariable);
    ASSERT_TRUE(end) << "boot gave up";
    EXPECT_EQ(end->code, 1) << end->describe();
    EXPECT_EQ(end->signal, 0);
}

TEST(Boot, TheRestartWindowSetting) {
    using std::chrono::seconds;
    const std::pair<const char*, seconds> cases[] = {
        {nullptr, seconds(10)},
        {"", seconds(10)},
        {"600", seconds(600)},
        {"1", seconds(1)},
        {"3600", seconds(3600)},
        {"0", seconds(10)},
        {"-5", seconds(10)},
        {"3601", seconds(10)},
        {"20s", seconds(10)},
        {"abc", seconds(10)},
        {"99999999999999999999", seconds(10)},
    };
    for (const auto& [text, window] : cases)
        EXPECT_EQ(sim::restartWindowFrom(text), window) << (text ? text : "(unset)");
}

TEST(Respring, KillingBackboarddRestartsTheUserInterfaceAndItsApps) {
    sim::testing::TempRoot root;
    sim::SpawnOptions quiet;
    quiet.standardOutput = sim::stream::Discard{};
    sim::ChildProcess boot = testing_support::required(sim::ChildProcess::spawn(
        DUSKVEIL_BINARY, {"duskveil", "boot", "com.apple.Maps", "com.google.Maps"}, quiet));

    pid_t backboardd = waitForNewProcess(root.runFolder(), "backboardd");
    pid_t maps = waitForNewProcess(root.runFolder(), "Maps");
    pid_t google = waitForNewProcess(root.runFolder(), "GoogleMaps");
    ASSERT_NE(backboardd, 0);
    ASSERT_NE(maps, 0);
    ASSERT_NE(google, 0);

    // What the settings page's Respring button runs, with the empty environment it passes.
    sim::ChildProcess respring = testing_support::required(sim::ChildProcess::spawn(
        DUSKVEIL_BINARY, {"duskveil", "settings", "tap", "Respring"}, quiet));
    const sim::ExitStatus respringEnd = respring.wait();
    EXPECT_TRUE(respringEnd.succeeded()) << "respring " << respringEnd.describe();

    pid_t newBackboardd = waitForNewProcess(root.runFolder(), "backboardd", {backboardd});
    pid_t newMaps = waitForNewProcess(root.runFolder(), "Maps", {maps});
    pid_t newGoogle = waitForNewProcess(root.runFolder(), "GoogleMaps", {google});
    ASSERT_NE(newBackboardd, 0) << "backboardd came back";
    ASSERT_NE(newMaps, 0) << "Maps came back";
    ASSERT_NE(newGoogle, 0) << "Google Maps came back";
    for (pid_t old : {backboardd, maps, google}) {
        for (int i = 0; i < 200 && running(old); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(running(old)) << "pid " << old << " of the old user interface is gone";
    }
    EXPECT_TRUE(running(newMaps)) << "the new Maps, pid " << newMaps << ", still runs";

    boot.signal(SIGTERM);
    auto end = boot.waitFor(10s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->succeeded()) << end->describe();
    for (pid_t pid : {newBackboardd, newMaps, newGoogle}) {
        for (int i = 0; i < 200 && running(pid); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(running(pid)) << "stopping boot ends the user interface";
    }
}

}  // namespace
