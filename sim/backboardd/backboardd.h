// The simulated backboardd: the device's user-interface daemon. It hosts the apps named on its
// command line, each a `duskveil launch` process of its own, and lives until it is told to
// stop or killed. Killing it (killall -9 backboardd) takes its apps down with it; `boot`
// then starts it again, as the device restarts its user interface.
#pragma once

#include <string>
#include <vector>

#include "sim/result.h"

namespace sim {

// Runs backboardd in this process until SIGTERM/SIGINT/SIGHUP; fails when it cannot serve.
// `program` is the duskveil binary, started as "<program> launch BUNDLE_ID" for every app.
Status runBackboardd(const std::string& program, const std::vector<std::string>& bundleIds);

}  // namespace sim
