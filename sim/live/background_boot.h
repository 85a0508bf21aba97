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

// Starts "<program> boot BUNDLE_ID..." detached and returns once every app serves; the apps in
// the order given. An Error when the device is booted already, or the boot failed or did
// not finish within `timeout` (what is left of it is shut down then).
Result<std::vector<BootedAppProcess>> bootInBackground(const std::string& program,
                                                       const std::vector<std::string>& bundleIds,
                                                       std::chrono::milliseconds timeout);

// Ends every process of the root (the supervisor first, which ends backboardd and the apps;
// whatever lingers is killed) and removes sockets left by ended processes. The pids that were
// running. An Error when nothing of the device runs.
Result<std::vector<pid_t>> shutdownDevice(std::chrono::milliseconds timeout);

}  // namespace sim::live
