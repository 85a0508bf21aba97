// Replacement installation while eight threads send the selector being replaced.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/substrate/substrate.h"
#include "tests/platform/objc/test_classes.h"

namespace {

// With replacement adding 10, the permitted answers are 1 before and 11 after, so anything else is
// counted as wrong.
int original(id, SEL) {
    return 1;
}

// Must be readable as soon as another thread can reach the replacement, because senders call
// through it at once.
substrate::Imp<int> previous;
int replacement(id self, SEL cmd) {
    return 10 + previous(self, cmd);
}

TEST(SubstrateConcurrency, HookingWhileEightThreadsSend) {
    auto h = objc::testing::makeHierarchy("HookRace");
    objc::addMethod<int>(h.super, "value", original);
    auto onSub = objc::createInstance(h.sub2);
    auto onSuper = objc::createInstance(h.super);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> hookedSeen{0};
    std::atomic<int> sending{0};  // threads that have sent before the replacement

    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        // The thread number is copied because the loop variable changes; the rest is taken by
        // reference, so the threads must be joined before those locals end.
        senders.emplace_back([&, t] {
            // Odd threads send to the lowest class, which comes to inherit the replacement; even
            // ones send to the superclass.
            id target = t % 2 ? onSub.get() : onSuper.get();
            bool counted = false;
            while (!stop.load(std::memory_order_relaxed)) {
                int v = objc::send<int>(target, "value");
                // Counted once per thread, after its first send has returned.
                if (!counted) sending.fetch_add(1), counted = true;
                if (v == 11)
                    hookedSeen.fetch_add(1, std::memory_order_relaxed);
                else if (v != 1)
                    wrong.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    while (sending.load() < 8) std::this_thread::yield();  // every thread sends by now
    // The subclass only inherits "value": the replacement is added to it alone.
    MSHookMessageEx(h.sub, sel_registerName("value"), replacement, &previous);
    while (hookedSeen.load() < 1000) std::this_thread::yield();
    stop.store(true, std::memory_order_relaxed);
    for (auto& t : senders) t.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(objc::send<int>(onSub, "value"), 11);
    // The loop would also accept 11 here, so this line is what proves the superclass kept its own.
    EXPECT_EQ(objc::send<int>(onSuper, "value"), 1);
}

}  // namespace
