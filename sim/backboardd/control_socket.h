// backboardd's control socket ("backboardd" in the root's socket folder): one request of one
// line a connection, one JSON answer line, for `duskveil app launch|terminate` and `openurl`.
// A bundle identifier the simulator's rule refuses is refused, and so is a request that goes
// on past its line break.
//
//   launch BUNDLE_ID      {"ok":true,"pid":N} once the app serves its socket
//   terminate BUNDLE_ID   {"ok":true,"pid":N} once it has ended
//   apps                  {"ok":true,"apps":[{"bundleId":...,"pid":N},...]}
#pragma once

#include <memory>
#include <string>

#include "sim/backboardd/hosted_apps.h"
#include "sim/ipc/line_server.h"

namespace sim {

// Serves the control socket until the result is destroyed.
Result<std::unique_ptr<ipc::LineServer>> serveControlSocket(HostedApps& apps);

// The answer to one control line (exposed for tests).
std::string answerControlLine(HostedApps& apps, const std::string& line);

inline constexpr std::chrono::seconds kAppStartTimeout{15};

}  // namespace sim
