// The delivery thread while other threads post and add observers, and while callbacks post
// and observe in turn (run under ThreadSanitizer with the "concurrency" label).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/corefoundation/NotifyFolder.h"
#include "tests/fixtures/delivery_thread.h"
#include "tests/fixtures/temp_device_root.h"
#include "tests/platform/corefoundation/delivery_counter.h"

namespace {

void post(const char* name) {
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                         NSString::string(name), nullptr, nullptr, true);
}

std::ptrdiff_t socketsOf(const std::string& name) {
    std::error_code error;
    std::filesystem::directory_iterator folder(corefoundation::detail::notifyFolderFor(name),
                                               error);
    return error ? 0 : std::distance(folder, {});
}

std::atomic<int> chained{0};

// Posts "second" from the delivery thread and observes a new name from it too.
void postOnward(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    if (chained.fetch_add(1, std::memory_order_relaxed) == 0) {
        static auto& late = leaked<DeliveryCounter>();
        late.observe("late");
    }
    post("second");
}

TEST(DarwinDeliveryThread, ObserversAddedAndPostsMadeFromManyThreadsAllArrive) {
    testing_support::TempDeviceRoot root{testing_support::kPreferencesFolder};
    static auto& counters = leaked<std::array<DeliveryCounter, 4>>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            counters[t].observe("shared");
            for (int i = 0; i < 50; ++i) post("shared");
        });
    }
    for (auto& thread : threads) thread.join();
    post("shared");  // every observer is in place now: each hears this one at least
    for (auto& counter : counters) EXPECT_TRUE(counter.waitFor(1));
}

// Adding an observation does not wake the delivery thread: the adding thread registers the new
// socket with the thread's wait itself. One added while the thread waits, long after its last
// delivery, is heard at once, and so is every one added in a burst.
TEST(DarwinDeliveryThread, AnObservationAddedWhileTheThreadWaitsIsHeard) {
    testing_support::TempDeviceRoot root{testing_support::kPreferencesFolder};
    static auto& first = leaked<DeliveryCounter>();
    first.observe("waiting-first");
    post("waiting-first");
    ASSERT_TRUE(first.waitFor(1));
    ASSERT_TRUE(testing_support::DeliveryThread::waitingIn(::getpid())) << "the thread waits again";
    static auto& burst = leaked<std::array<DeliveryCounter, 32>>();
    for (auto& counter : burst) counter.observe("waiting-burst");
    post("waiting-burst");
    for (auto& counter : burst) EXPECT_TRUE(counter.waitFor(1));
    EXPECT_EQ(first.count(), 1) << "a post of another name is not delivered to it";
}

TEST(DarwinDeliveryThread, ACallbackMayPostAndObserve) {
    testing_support::TempDeviceRoot root{testing_support::kPreferencesFolder};
    static auto& second = leaked<DeliveryCounter>();
    second.observe("second");
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                    postOnward, NSString::string("first"), nullptr,
                                    CFNotificationSuspensionBehaviorCoalesce);
    post("first");
    ASSERT_TRUE(second.waitFor(1));
    post("first");
    EXPECT_TRUE(second.waitFor(2));
    EXPECT_EQ(chained.load(std::memory_order_relaxed), 2);
}

// An observation removed from another thread, or by its own callback on the delivery thread,
// hears no later post, and its socket leaves the name's folder; the observers that remain hear
// every post.
std::atomic<int> selfRemoved{0};

void removeItself(CFNotificationCenterRef center, void* observer, CFStringRef name, const void*,
                  CFDictionaryRef) {
    selfRemoved.fetch_add(1, std::memory_order_relaxed);
    CFNotificationCenterRemoveObserver(center, observer, name, nullptr);
}

TEST(DarwinDeliveryThread, ARemovedObservationHearsNoLaterPost) {
    testing_support::TempDeviceRoot root{testing_support::kPreferencesFolder};
    static auto& kept = leaked<DeliveryCounter>();
    static auto& removed = leaked<DeliveryCounter>();
    kept.observe("removal");
    removed.observe("removal");
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), &selfRemoved,
                                    removeItself, NSString::string("removal"), nullptr,
                                    CFNotificationSuspensionBehaviorCoalesce);
    ASSERT_EQ(socketsOf("removal"), 3);
    post("removal");
    ASSERT_TRUE(removed.waitFor(1));
    ASSERT_TRUE(kept.waitFor(1));
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         selfRemoved.load(std::memory_order_relaxed) == 0 &&
         std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(selfRemoved.load(std::memory_order_relaxed), 1);
    removed.stopObserving("removal");
    EXPECT_EQ(socketsOf("removal"), 1) << "both removed sockets are gone before the call returns";
    post("removal");
    ASSERT_TRUE(kept.waitFor(2));
    EXPECT_EQ(removed.count(), 1) << "removed from this thread";
    EXPECT_EQ(selfRemoved.load(std::memory_order_relaxed), 1) << "removed by its own callback";
}

}  // namespace
