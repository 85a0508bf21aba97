// A booted app: started by backboardd, it makes and shows its maps, then serves the line
// protocol on its own socket under the root's run folder (sim/ipc) and makes a display pass at
// least every kFramePeriod, and at the next refresh after a settings notification
// (frame_clock.h). It ends on "quit", on SIGTERM/SIGINT/SIGHUP,
// or at the end of its standard input, a pipe that only backboardd holds: whichever way
// backboardd goes, its apps go with it.
#pragma once

#include <string>

#include "sim/result.h"

namespace sim::apps {

// Runs the app until it ends; fails when it cannot start or serve.
Status runBootedApp(const std::string& bundleId, int backboarddFd);

}  // namespace sim::apps
