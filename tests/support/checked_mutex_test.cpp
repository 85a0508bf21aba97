/*
 * Checks that a CheckedMutex knows its owner: the thread that holds it is told so, another thread
 * is not, and assertHeld ends the process when the caller does not hold it. Tests that need the
 * owner are skipped under NDEBUG.
 */
#include "support/checked_mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

#ifdef NDEBUG
constexpr bool kChecked = false;
#else
constexpr bool kChecked = true;
#endif

TEST(CheckedMutex, KnowsWhetherTheCallingThreadHoldsIt) {
    if (!kChecked) GTEST_SKIP() << "builds with NDEBUG keep no owner";
    support::CheckedMutex mutex;
    EXPECT_FALSE(mutex.heldByThisThread());
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(mutex.heldByThisThread());
        bool heldElsewhere = true;
        std::thread([&] { heldElsewhere = mutex.heldByThisThread(); }).join();
        EXPECT_FALSE(heldElsewhere);
    }
    EXPECT_FALSE(mutex.heldByThisThread());
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.heldByThisThread());
    mutex.unlock();
    EXPECT_FALSE(mutex.heldByThisThread());
}

TEST(CheckedMutex, TryLockFailsWhileAnotherThreadHoldsIt) {
    support::CheckedMutex mutex;
    std::unique_lock lock(mutex);
    bool took = true;
    // Tried from a second thread, because trying a std::mutex again on the thread that owns it is
    // undefined behaviour.
    std::thread([&] { took = mutex.try_lock(); }).join();
    EXPECT_FALSE(took);
}

// The death test looks for this function's name in the message, so renaming it means changing that
// pattern too.
void lookUpSomethingLocked(support::CheckedMutex& mutex) {
    mutex.assertHeld();
}

TEST(CheckedMutexDeathTest, ALockedFunctionCalledWithoutItsMutexEndsTheProcess) {
    if (!kChecked) GTEST_SKIP() << "builds with NDEBUG do not check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    support::CheckedMutex mutex;
    EXPECT_DEATH(lookUpSomethingLocked(mutex), "lookUpSomethingLocked.*without holding its mutex");
    std::lock_guard lock(mutex);
    lookUpSomethingLocked(mutex);  // held here: returns
}

}  // namespace
