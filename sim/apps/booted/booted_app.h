// A booted app: started by backboardd, it makes and shows its maps, then serves the line
// protocol on its own socket under the root's run folder (sim/ipc) and draws a frame at least
// every kFramePeriod, each frame a display pass. It ends on "quit", on SIGTERM/SIGINT/SIGHUP,
// or at the end of its standard input, a pipe that only backboardd holds: whichever way
// backboardd goes, its apps go with it.
#pragma once

#include <chrono>
#include <string>

#include "sim/result.h"

namespace sim::apps {

inline constexpr std::chrono::milliseconds kFramePeriod{250};

// Runs the app until it ends; fails when it cannot start or serve.
Status runBootedApp(const std::string& bundleId, int backboarddFd);

}  // namespace sim::apps
