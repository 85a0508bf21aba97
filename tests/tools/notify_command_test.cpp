// duskveil notify post / watch as real processes on a fresh device root.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/corefoundation/DarwinNotifications.h"
#include "tests/sim/line_peer.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kChanged = "com.kestrane.duskveilsettings/settingschanged";

// Notify refuses a root that `duskveil device init` has not laid out.
using LaidOutRoot = sim::testing::TempRoot;

// True once the watcher's socket is in place, so a post can no longer be missed.
bool waitUntilWatched(const std::string& name) {
    fs::path folder = corefoundation::darwinObserverFolder(name);
    for (int i = 0; i < 5000; ++i) {
        std::error_code error;
        if (fs::exists(folder, error) &&
            fs::directory_iterator(folder, error) != fs::directory_iterator())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(NotifyCommand, WatchPrintsOneLinePerPostAndExitsAfterCount) {
    LaidOutRoot root;
    const std::string rootArg = root.path().string();
    sim::testing::LinePeer watcher(
        {DUSKVEIL_TOOL_PATH, "notify", "watch", kChanged, "--count", "2", "--root", rootArg});
    ASSERT_TRUE(waitUntilWatched(kChanged));
    for (int i = 0; i < 2; ++i) {
        auto posted = tools::testing::runTool({"notify", "post", kChanged, "--root", rootArg});
        EXPECT_EQ(posted.status, 0) << posted.err;
        EXPECT_EQ(watcher.readLine(), kChanged);  // one at a time, so neither is coalesced
    }
    EXPECT_EQ(watcher.exitCode(), 0);
}

TEST(NotifyCommand, PostingANameNobodyWatchesSucceedsQuietly) {
    LaidOutRoot root;
    auto posted = tools::testing::runTool(
        {"notify", "post", "com.example.nobody", "--root", root.path().string()});
    EXPECT_EQ(posted.status, 0);
    EXPECT_EQ(posted.out, "");
    EXPECT_EQ(posted.err, "");
}

TEST(NotifyCommand, ACountBelowOneIsRefused) {
    LaidOutRoot root;
    auto watched = tools::testing::runTool(
        {"notify", "watch", kChanged, "--count", "0", "--root", root.path().string()});
    EXPECT_NE(watched.status, 0);
    EXPECT_NE(watched.err.find("--count"), std::string::npos) << watched.err;
}

// A name longer than a datagram carries can be neither watched nor posted: a clear error, and
// watch ends at once instead of waiting for deliveries that can never come. The longest name
// that can be carried still works both ways.
TEST(NotifyCommand, NamesTheCentreCannotCarryAreErrors) {
    LaidOutRoot root;
    const std::string rootArg = root.path().string();
    const std::string longest(4096, 'n');
    for (std::size_t length : {std::size_t{4097}, std::size_t{5000}}) {
        const std::string name(length, 'n');
        for (const char* command : {"watch", "post"}) {
            // First with a bound on the wait: a watch that waits forever fails here.
            sim::testing::LinePeer bounded(
                {DUSKVEIL_TOOL_PATH, "notify", command, name, "--root", rootArg});
            ASSERT_EQ(bounded.exitCode(), 1) << command << " of " << length << " bytes";
            auto run = tools::testing::runTool({"notify", command, name, "--root", rootArg});
            EXPECT_EQ(run.status, 1) << command << " of " << length << " bytes";
            EXPECT_NE(run.err.find(std::to_string(length) + " bytes long"), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("at most 4096 bytes"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("watching"), std::string::npos) << run.err;
        }
    }
    sim::testing::LinePeer watcher(
        {DUSKVEIL_TOOL_PATH, "notify", "watch", longest, "--count", "1", "--root", rootArg});
    ASSERT_TRUE(waitUntilWatched(longest));
    auto posted = tools::testing::runTool({"notify", "post", longest, "--root", rootArg});
    EXPECT_EQ(posted.status, 0) << posted.err;
    EXPECT_EQ(watcher.readLine(), longest);
    EXPECT_EQ(watcher.exitCode(), 0);
}

TEST(NotifyCommand, AnUnwritableRootIsReported) {
    LaidOutRoot root;
    fs::remove_all(root.path() / "var/run/duskveil");
    std::ofstream(root.path() / "var/run/duskveil") << "a file where the run folder belongs";
    ASSERT_TRUE(fs::is_regular_file(root.path() / "var/run/duskveil"));
    auto watched = tools::testing::runTool(
        {"notify", "watch", kChanged, "--count", "1", "--root", root.path().string()});
    EXPECT_EQ(watched.status, 1);
    EXPECT_NE(watched.err.find("cannot make the notification folder"), std::string::npos)
        << watched.err;
}

}  // namespace
