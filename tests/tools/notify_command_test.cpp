// duskveil notify post / watch as real processes on a fresh device root.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/corefoundation/NotifyFolder.h"
#include "tests/platform/foundation/temp_device_root.h"
#include "tests/sim/line_peer.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kChanged = "com.kestrane.duskveilsettings/settingschanged";

// True once the watcher's socket is in place, so a post can no longer be missed.
bool waitUntilWatched(const std::string& name) {
    fs::path folder = corefoundation::detail::notifyFolderFor(name);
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
    TempDeviceRoot root;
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
    TempDeviceRoot root;
    auto posted = tools::testing::runTool(
        {"notify", "post", "com.example.nobody", "--root", root.path().string()});
    EXPECT_EQ(posted.status, 0);
    EXPECT_EQ(posted.out, "");
    EXPECT_EQ(posted.err, "");
}

TEST(NotifyCommand, ACountBelowOneIsRefused) {
    TempDeviceRoot root;
    auto watched = tools::testing::runTool(
        {"notify", "watch", kChanged, "--count", "0", "--root", root.path().string()});
    EXPECT_NE(watched.status, 0);
    EXPECT_NE(watched.err.find("--count"), std::string::npos) << watched.err;
}

TEST(NotifyCommand, AnUnwritableRootIsReported) {
    TempDeviceRoot root;
    fs::create_directories(root.path() / "var/run");
    std::ofstream(root.path() / "var/run/duskveil") << "a file where the run folder belongs";
    auto watched = tools::testing::runTool(
        {"notify", "watch", kChanged, "--count", "1", "--root", root.path().string()});
    EXPECT_EQ(watched.status, 1);
    EXPECT_NE(watched.err.find("cannot make the notification folder"), std::string::npos)
        << watched.err;
}

}  // namespace
