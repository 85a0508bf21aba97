// The apps backboardd hosts: each a booted `duskveil launch` process whose standard input is a
// pipe only backboardd holds, and which is killed the moment backboardd ends, however it ends.
// Their ends go to the device's log; an app that ends is not restarted (the device does not restart
// a crashed app either) until someone launches it.
//
// Thread-safe: the control socket's threads and backboardd's main loop share it.
#pragma once

#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/backboardd/spawn_thread.h"
#include "sim/device/child_process.h"
#include "support/checked_mutex.h"

namespace sim {

// Logs an app's end in the device's event log: its bundle identifier, pid and how it ended.
void logAppEnded(const std::string& bundleId, pid_t pid, const ExitStatus& end);

class HostedApps {
  public:
    explicit HostedApps(std::string program) : program_(std::move(program)) {}
    HostedApps(const HostedApps&) = delete;
    HostedApps& operator=(const HostedApps&) = delete;
    ~HostedApps() { stopAll(); }

    // Starts an app and waits until it serves its socket (it has shown its maps by then).
    // Its pid, or why not: not installed, already running, did not come up.
    Result<pid_t> launch(const std::string& bundleId, std::chrono::milliseconds timeout);
    // Ends a running app: the end of its pipe asks it to quit; a signal follows if it lingers.
    // Its pid; fails when it is not running.
    Result<pid_t> terminate(const std::string& bundleId);

    // Reaps the apps that ended and logs how each ended.
    void reapEnded();
    // Ends every app (each told first, then killed if it lingers).
    void stopAll();

    struct Running {
        std::string bundleId;
        pid_t pid;
    };
    std::vector<Running> running();

  private:
    struct Hosted {
        std::string bundleId;
        ChildProcess process;
    };
    std::optional<pid_t> pidOfRunningLocked(const std::string& bundleId);

    std::string program_;
    support::CheckedMutex mutex_;
    std::list<Hosted> apps_;
    SpawnThread spawner_;  // last: it ends after every app is stopped
};

// Waits until the app's socket answers or `pid` has ended; whether it answers.
bool waitUntilServing(const std::string& bundleId, pid_t pid, std::chrono::milliseconds timeout);

}  // namespace sim
