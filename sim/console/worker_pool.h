// A fixed set of threads for the work that waits on the device, with a bounded queue: the
// event loop hands work over and goes on serving; a full queue refuses at once instead of
// letting requests pile up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sim::console {

class WorkerPool {
  public:
    WorkerPool(std::size_t threads, std::size_t queueLimit);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Finishes the work queued and running, then ends the threads.
    ~WorkerPool();

    // False when the queue is full or the pool is stopping: the work will not run.
    bool submit(std::function<void()> work);
    // Lets the queued work run to its end and joins the threads; again harmless.
    void stop();

  private:
    void run();

    const std::size_t queueLimit_;
    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace sim::console
