// The device workers: work runs off the caller's thread, at most the bound waits, and a stop
// lets what was taken finish.
#include "sim/console/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>

namespace sim::console {
namespace {

TEST(WorkerPool, RefusesWorkPastItsQueueAndRunsWhatItTook) {
    constexpr std::size_t kThreads = 2, kQueue = 3;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::latch busy(kThreads);
    std::atomic<int> ran{0};
    {
        WorkerPool pool(kThreads, kQueue);
        for (std::size_t i = 0; i < kThreads; ++i) {
            ASSERT_TRUE(pool.submit([&] {
                busy.count_down();
                released.wait();
                ran.fetch_add(1);
            }));
        }
        busy.wait();  // both threads hold work; what comes next waits in the queue
        for (std::size_t i = 0; i < kQueue; ++i)
            EXPECT_TRUE(pool.submit([&] { ran.fetch_add(1); })) << i;
        EXPECT_FALSE(pool.submit([&] { ran.fetch_add(100); })) << "the queue was full";
        release.set_value();
    }  // the pool's end finishes everything it took
    EXPECT_EQ(ran.load(), static_cast<int>(kThreads + kQueue));
}

TEST(WorkerPool, TakesNoWorkOnceStopped) {
    WorkerPool pool(1, 4);
    pool.stop();
    EXPECT_FALSE(pool.submit([] {}));
}

}  // namespace
}  // namespace sim::console
