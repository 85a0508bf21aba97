// Two boots of one root at once, with real processes on a fresh temporary root: one boots,
// the other says the device is already booted and leaves the boot's log as the winner wrote
// it. A boot log that is a FIFO or a link is refused at once, never waited on or followed.
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/live/background_boot.h"
#include "tests/sim/booted_device.h"

namespace {

namespace fs = std::filesystem;
using sim::testing::CommandRun;
using sim::testing::runDuskveil;
using ::testing::HasSubstr;

TEST(BootRace, TheLoserSaysAlreadyBootedAndLeavesTheBootLogAlone) {
    sim::testing::TempRoot root;
    const fs::path bootLog = root.host(sim::live::kBootOutputLog);
    for (int round = 0; round < 3; ++round) {
        CommandRun runs[2];
        {
            std::jthread first([&] {
                runs[0] = runDuskveil({"device", "boot", "com.apple.Maps"});
            });
            std::jthread second([&] {
                runs[1] = runDuskveil({"device", "boot", "com.apple.Maps"});
            });
        }
        const int winners = (runs[0].code == 0) + (runs[1].code == 0);
        ASSERT_EQ(winners, 1) << runs[0].output << "\n---\n" << runs[1].output;
        const CommandRun& loser = runs[0].code == 0 ? runs[1] : runs[0];
        EXPECT_EQ(loser.code, 1);
        EXPECT_THAT(loser.output, HasSubstr("is already booted"));
        // The winner's supervisor wrote what it said; the loser wrote nothing there.
        EXPECT_THAT(tools::testing::readWhole(bootLog),
                    ::testing::Not(HasSubstr("already booted")));
        EXPECT_THAT(runDuskveil({"apps"}).output, HasSubstr("com.apple.Maps"));
        sim::testing::shutDownRoot(root.path());
    }
}

TEST(BootRace, ABootLogThatIsNoRegularFileIsRefusedAtOnce) {
    sim::testing::TempRoot root;
    const fs::path bootLog = root.host(sim::live::kBootOutputLog);
    fs::create_directories(bootLog.parent_path());
    const fs::path outside = root.path().parent_path() / (root.path().filename().string() + "-x");
    struct Case {
        const char* what;
        std::function<void()> lay;
        const char* said;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(bootLog.c_str(), 0600), 0); }, "is a FIFO"},
        {"a link out of the root", [&] { fs::create_symlink(outside, bootLog); }, "is a link"},
    };
    for (const Case& c : cases) {
        fs::remove(bootLog);
        c.lay();
        CommandRun run = runDuskveil({"device", "boot", "com.apple.Maps"});
        EXPECT_EQ(run.code, 1) << c.what << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.said)) << c.what;
        EXPECT_FALSE(fs::exists(outside)) << c.what << " was followed";
        sim::testing::shutDownRoot(root.path());
    }
}

}  // namespace
