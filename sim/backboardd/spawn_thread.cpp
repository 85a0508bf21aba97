/*
 * Runs spawn requests one at a time, in order, on a single worker: spawn queues a job, wakes the
 * worker and blocks until the result is ready.
 */
#include "sim/backboardd/spawn_thread.h"

#include <future>

namespace sim {

SpawnThread::SpawnThread() : thread_([this] { run(); }) {}

SpawnThread::~SpawnThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SpawnThread::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Testing jobs_ rather than stopping_ lets queued jobs finish before the thread ends.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

Result<ChildProcess> SpawnThread::spawn(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const SpawnOptions& options) {
    // The arguments are captured by reference, so this call must block until the job has run; an
    // exception in it reaches the caller through the future instead of ending the worker.
    std::packaged_task<Result<ChildProcess>()> task(
        [&] { return ChildProcess::spawn(program, arguments, options); });
    std::future<Result<ChildProcess>> result = task.get_future();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back([&task] { task(); });
    }
    wake_.notify_one();
    return result.get();
}

}  // namespace sim
