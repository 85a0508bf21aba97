// `device boot` and `device shutdown`: the supervisor (`duskveil boot`) started detached from
// the terminal, in a session of its own, and waited for until every app it hosts serves its
// socket, that is, has shown its maps; and every process of the root ended again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/result.h"

namespace sim::live {

struct BootedAppProcess {
    std::string bundleId;
    pid_t pid = 0;
};

// Where the detached supervisor's messages (its standard error) go, emptied at each boot.
inline constexpr std::string_view kBootOutputLog = "/var/mobile/Library/Logs/Duskveil/boot.log";

// Where consoles keep the pictures the apps draw for them, one folder each: under the run
// folder, so a shutdown (or the next boot) removes what a console killed outright left.
inline constexpr std::string_view kConsoleFolders = "/var/run/duskveil/consoles";

// Whether the device outlives the command that boots it.
enum class BootLifetime {
    Detached,         // `device boot`: it runs on until `device shutdown`
    EndsWithStarter,  // the console's: killed with the process that booted it, kill -9 included
};

// Starts "<program> boot BUNDLE_ID..." in a session of its own and returns once every app
// serves; the apps in the order given. An Error when the device is booted already, or the
// boot failed or did not finish within `timeout` (what is left of it is shut down then).
// With EndsWithStarter, call it on a thread that lives as long as the process.
Result<std::vector<BootedAppProcess>> bootInBackground(
    const std::string& program, const std::vector<std::string>& bundleIds,
    std::chrono::milliseconds timeout, BootLifetime lifetime = BootLifetime::Detached);

// Ends every process of the root (the supervisor first, which ends backboardd and the apps;
// whatever lingers is killed) and removes sockets left by ended processes. The pids that were
// running. An Error when nothing of the device runs.
Result<std::vector<pid_t>> shutdownDevice(std::chrono::milliseconds timeout);

}  // namespace sim::live
