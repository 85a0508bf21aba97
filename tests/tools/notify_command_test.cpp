// duskveil notify post / watch as real processes on a fresh device root.
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/corefoundation/DarwinNotifications.h"
#include "support/file_descriptor.h"
#include "tests/fixtures/temp_folder.h"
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

// Something other than a folder of the device's where the notification folders belong: a
// watch is refused, naming the path, and makes nothing where a link leads; a post sends
// nothing to a socket that a link leads it to.
TEST(NotifyCommand, ANotificationFolderThatIsNoFolderOfTheDeviceIsRefused) {
    struct Case {
        const char* what;
        bool nameFolder;  // the name's own folder is replaced, else the folder of every name
        bool link;        // a link out of the root, else a file
        const char* said;
    };
    const Case cases[] = {
        {"the folder of every name a link out", false, true, "is a link"},
        {"the folder of every name a file", false, false, "is a file, not a folder"},
        {"the name's folder a link out", true, true, "is a link"},
    };
    for (const Case& c : cases) {
        LaidOutRoot root;
        testing_support::TempFolder outside("duskveil-outside");
        const fs::path nameFolder = corefoundation::darwinObserverFolder(kChanged);
        const fs::path at = c.nameFolder ? nameFolder : nameFolder.parent_path();
        fs::remove_all(at);
        fs::create_directories(at.parent_path());
        if (c.link) {
            fs::create_symlink(outside.path(), at);
        } else {
            std::ofstream(at) << "x";
        }
        // An observer's socket where the link leads, as a watcher outside the root would have.
        support::FileDescriptor impostor(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = (outside / "1-0").string();
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        ASSERT_EQ(
            ::bind(impostor.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

        auto watched = tools::testing::runTool(
            {"notify", "watch", kChanged, "--count", "1", "--root", root.path().string()});
        EXPECT_EQ(watched.status, 1) << c.what << ": " << watched.err;
        EXPECT_NE(watched.err.find(at.string() + ": " + c.said), std::string::npos)
            << c.what << ": " << watched.err;
        auto posted =
            tools::testing::runTool({"notify", "post", kChanged, "--root", root.path().string()});
        EXPECT_EQ(posted.status, 0) << c.what << ": " << posted.err;
        char got[256];
        EXPECT_LT(::recv(impostor.get(), got, sizeof got, MSG_DONTWAIT), 0)
            << c.what << ": the post reached a socket outside the root";
        std::vector<std::string> madeOutside;
        for (const auto& entry : fs::directory_iterator(outside.path()))
            if (entry.path().filename() != "1-0") madeOutside.push_back(entry.path().string());
        EXPECT_TRUE(madeOutside.empty()) << c.what << ": made " << madeOutside.front();
    }
}

}  // namespace
