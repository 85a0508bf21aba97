// Starts children from one thread that lives as long as its owner. A child started with
// SpawnOptions::endsWithParent gets its signal when the *thread* that started it ends, so apps
// that a control connection asks for (whose thread ends with the connection) are started here
// instead, and end only when backboardd does.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/device/child_process.h"

namespace sim {

class SpawnThread {
  public:
    SpawnThread();
    SpawnThread(const SpawnThread&) = delete;
    SpawnThread& operator=(const SpawnThread&) = delete;
    // Ends the thread; children it started with endsWithParent get their signal then.
    ~SpawnThread();

    // ChildProcess::spawn on the thread.
    Result<ChildProcess> spawn(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const SpawnOptions& options);

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sim
