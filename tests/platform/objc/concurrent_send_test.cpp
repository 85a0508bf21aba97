// Sends on many threads while other threads add methods and so flush the caches.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/objc/test_classes.h"

namespace {

int one(id, SEL) {
    return 1;
}
int two(id, SEL) {
    return 2;
}

TEST(ObjcConcurrency, SendsStayCorrectWhileMethodsAreAdded) {
    auto h = objc::testing::makeHierarchy("ConcurrentAdd");
    objc::addMethod<int>(h.super, "value", one);
    auto object = objc::createInstance(h.sub2);
    std::atomic<int> wrong{0};
    std::atomic<bool> overridden{false};

    // A fixed number of sends per thread, so that a busy machine (or an unfair lock that lets
    // the senders starve the adder) only slows the test down, never stalls it.
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                bool afterOverride = overridden.load(std::memory_order_acquire);
                int v = objc::send<int>(object, "value");
                if (v != 1 && v != 2) wrong.fetch_add(1, std::memory_order_relaxed);
                if (afterOverride && v != 2) wrong.fetch_add(1, std::memory_order_relaxed);
                objc::send<int>(object, "neverThere");
            }
        });
    }
    // Each new selector on the superclass flushes the caches of all three classes.
    for (int i = 0; i < 100; ++i) {
        objc::addMethod<int>(h.super, "filler" + std::to_string(i), one);
    }
    objc::addMethod<int>(h.sub, "value", two);
    overridden.store(true, std::memory_order_release);
    for (auto& t : senders) t.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(objc::send<int>(object, "value"), 2) << "the override added last is what runs now";
}

}  // namespace
