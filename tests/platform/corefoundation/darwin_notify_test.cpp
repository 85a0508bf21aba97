// The Darwin notification centre across real processes, on a fresh device root per test.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/corefoundation/DarwinNotifications.h"
#include "platform/corefoundation/NotifyFolder.h"
#include "tests/fixtures/temp_device_root.h"
#include "tests/platform/corefoundation/delivery_counter.h"
#include "tests/sim/line_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::testing::LinePeer;
constexpr const char* kChanged = "com.kestrane.duskveilsettings/settingschanged";

void post(const std::string& name) {
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                         NSString::string(name), nullptr, nullptr, true);
}

std::size_t socketsOf(const std::string& name) {
    std::error_code error;
    fs::path folder = corefoundation::detail::notifyFolderFor(name);
    return fs::exists(folder, error)
               ? static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}))
               : 0;
}

class DarwinNotify : public testing::Test {
  protected:
    testing_support::TempDeviceRoot root{
        testing_support::kPreferencesFolder};  // exports DUSKVEIL_ROOT to the peers
};

TEST_F(DarwinNotify, APostInOneProcessRunsTheCallbackInAnother) {
    LinePeer watcher({NOTIFY_PEER, "watch", kChanged, "1"});
    ASSERT_EQ(watcher.readLine(), "ready");
    post(kChanged);
    EXPECT_EQ(watcher.readLine(), "got");
    EXPECT_EQ(watcher.exitCode(), 0);
}

TEST_F(DarwinNotify, AnObserverHearsPostsOfOtherProcessesAndOfItsOwn) {
    static auto& counter = leaked<DeliveryCounter>();
    counter.observe(kChanged);
    LinePeer poster({NOTIFY_PEER, "post", kChanged});
    EXPECT_EQ(poster.exitCode(), 0);
    ASSERT_TRUE(counter.waitFor(1)) << "posted by another process";
    post(kChanged);
    ASSERT_TRUE(counter.waitFor(2)) << "posted by this process";
    EXPECT_EQ(counter.lastName(), kChanged) << "the name, no object, no user info";
}

TEST_F(DarwinNotify, EveryDeliveredPostRunsTheCallbackOnceAndQuickPostsAtLeastOnce) {
    static auto& counter = leaked<DeliveryCounter>();
    static auto& unrelated = leaked<DeliveryCounter>();
    counter.observe("burst");
    unrelated.observe("bursting");
    post("burst");
    post("burst");
    ASSERT_TRUE(counter.waitFor(1)) << "two quick posts: at least one callback";
    for (int i = 0; i < 3; ++i) post("burst");
    ASSERT_TRUE(counter.waitFor(5));
    static auto& fence = leaked<DeliveryCounter>();
    fence.observe("fence");
    post("fence");
    ASSERT_TRUE(fence.waitFor(1));
    EXPECT_EQ(counter.count(), 5) << "each of five queued posts ran the callback once";
    EXPECT_EQ(unrelated.count(), 0) << "a name hears only its own posts";
}

TEST_F(DarwinNotify, EachObservationOfANameIsNotified) {
    static auto& first = leaked<DeliveryCounter>();
    static auto& second = leaked<DeliveryCounter>();
    first.observe(kChanged);
    second.observe(kChanged);
    LinePeer watcher({NOTIFY_PEER, "watch", kChanged, "1"});
    ASSERT_EQ(watcher.readLine(), "ready");
    EXPECT_EQ(socketsOf(kChanged), 3u) << "one socket per observation";
    post(kChanged);
    EXPECT_TRUE(first.waitFor(1));
    EXPECT_TRUE(second.waitFor(1));
    EXPECT_EQ(watcher.exitCode(), 0);
}

TEST_F(DarwinNotify, TheSocketOfAnEndedProcessIsRemovedByTheNextPost) {
    static auto& alive = leaked<DeliveryCounter>();
    alive.observe(kChanged);
    LinePeer holder({NOTIFY_PEER, "hold", kChanged});
    ASSERT_EQ(holder.readLine(), "ready");
    holder.kill();
    ASSERT_EQ(socketsOf(kChanged), 2u) << "the ended process left its socket behind";
    post(kChanged);
    EXPECT_EQ(socketsOf(kChanged), 1u) << "only the live observer's socket remains";
    EXPECT_TRUE(alive.waitFor(1)) << "the live observer still heard the post";
}

// The child of a fork (without exec) shares its parent's descriptors. It must observe through
// its own: sockets named by its own id (a bind under a name the other holds would remove the
// other's socket), its own wait and its own delivery thread, so that a post reaches each of the
// two once, and neither takes the other's notifications.
TEST_F(DarwinNotify, AChildForkedAfterObservingObservesOnItsOwn) {
    LinePeer parent({NOTIFY_PEER, "fork-hold", kChanged});
    ASSERT_EQ(parent.readLine(), "ready");
    const std::optional<std::string> childLine = parent.readLine();
    ASSERT_TRUE(childLine && childLine->starts_with("child ")) << childLine.value_or("(none)");
    const pid_t child = std::stoi(childLine->substr(6));
    EXPECT_NE(child, parent.pid());
    EXPECT_TRUE(corefoundation::processObservesDarwinName(parent.pid(), kChanged));
    EXPECT_TRUE(corefoundation::processObservesDarwinName(child, kChanged));
    EXPECT_EQ(socketsOf(kChanged), 2u) << "one socket each, neither taken by the other";

    for (int round = 0; round < 2; ++round) {
        post(kChanged);
        std::multiset<std::string> heard;
        for (int i = 0; i < 2; ++i) heard.insert(parent.readLine().value_or("(none)"));
        EXPECT_EQ(heard, (std::multiset<std::string>{"child got", "got"})) << "round " << round;
    }
    parent.kill();
}

// A fork can land while the delivery thread holds the centre's lock; the child, which has no
// such thread, must still be able to observe (the lock is held across every fork) and hear the
// posts on a thread of its own. Posts from this process keep the peer's delivery thread busy
// while it forks fifty children, each of which must hear one.
TEST_F(DarwinNotify, EveryChildForkedWhileTheDeliveryThreadRunsObservesAndHears) {
    LinePeer peer({NOTIFY_PEER, "fork-busy", kChanged, "50"});
    ASSERT_EQ(peer.readLine(), "ready");
    std::atomic<bool> done{false};
    std::thread poster([&] {
        while (!done.load(std::memory_order_relaxed)) post(kChanged);
    });
    const std::optional<std::string> result = peer.readLine(std::chrono::seconds(60));
    done.store(true, std::memory_order_relaxed);
    poster.join();
    EXPECT_EQ(result.value_or("(none)"), "forked 50");
    EXPECT_EQ(peer.exitCode(), 0);
}

TEST_F(DarwinNotify, LongNamesAndNamesWithSlashesStayInTheirFolder) {
    static auto& slashed = leaked<DeliveryCounter>();
    static auto& longName = leaked<DeliveryCounter>();
    const std::string escape = "../../../../etc/x";
    const std::string thousand(1000, 'n');
    slashed.observe(escape);
    longName.observe(thousand);
    for (const auto& name : {escape, thousand}) {
        fs::path folder = corefoundation::detail::notifyFolderFor(name);
        EXPECT_EQ(folder.parent_path(), root.host("/var/run/duskveil/notify")) << name;
        EXPECT_EQ(socketsOf(name), 1u);
    }
    post(escape);
    post(thousand);
    EXPECT_TRUE(slashed.waitFor(1));
    EXPECT_TRUE(longName.waitFor(1));
    EXPECT_EQ(longName.lastName(), thousand);
}

TEST_F(DarwinNotify, APostFindsAFolderMadeAgainAfterItWasRemoved) {
    static DeliveryCounter before, after;
    before.observe("remade");
    post("remade");  // this process now keeps the folder open
    ASSERT_TRUE(before.waitFor(1));
    fs::remove_all(corefoundation::detail::notifyFolderFor("remade"));
    after.observe("remade");  // makes the folder anew
    post("remade");
    EXPECT_TRUE(after.waitFor(1));
}

TEST_F(DarwinNotify, APostThatNobodyObservesDoesNothing) {
    post("com.example.nobody");
    LinePeer poster({NOTIFY_PEER, "post", "com.example.nobody"});
    EXPECT_EQ(poster.exitCode(), 0);
    EXPECT_FALSE(fs::exists(corefoundation::detail::notifyFolderFor("com.example.nobody")));
}

TEST(DarwinNotifyFolder, NamesBecomeOneSafeComponent) {
    using corefoundation::detail::folderNameFor;
    EXPECT_EQ(folderNameFor("a/b"), "n-612f62");
    EXPECT_EQ(folderNameFor(""), "n-");
    EXPECT_NE(folderNameFor(std::string(101, 'x')), folderNameFor(std::string(102, 'x')));
    EXPECT_EQ(folderNameFor(std::string(1000, '/')).find('/'), std::string::npos);
    EXPECT_LE(folderNameFor(std::string(1000, '/')).size(), 255u) << "within a file name's limit";
}

}  // namespace
