/*
 * Runs queued work on a fixed set of threads. submit adds work at the back under the lock and
 * wakes one thread, and each thread loops in run, taking from the front. stop raises the flag that
 * refuses new work, then joins the threads, which leave once the queue is empty.
 */
#include "sim/console/worker_pool.h"

namespace sim::console {

WorkerPool::WorkerPool(std::size_t threads, std::size_t queueLimit) : queueLimit_(queueLimit) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::submit(std::function<void()> work) {
    {
        std::lock_guard guard(lock_);
        if (stopping_ || work_.size() >= queueLimit_) return false;
        work_.push_back(std::move(work));
    }
    queued_.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock guard(lock_);
            queued_.wait(guard, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return;  // stopping, and nothing is left to do
            next = std::move(work_.front());
            work_.pop_front();
        }
        // Called with the lock released, so other threads can go on taking work.
        next();
    }
}

}  // namespace sim::console
