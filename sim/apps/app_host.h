// `duskveil launch BUNDLE_ID`: one simulated app, in this process. In the device's order: the
// app's bundle becomes the main bundle, the map classes the app carries are registered, the
// substrate loader puts in every library whose filter matches (whose initialiser then runs),
// and the app records itself in the device's process table under its executable's name. Then
// it serves the line protocol: one command per line on `inputFd`, one JSON answer per line on
// `output`, until "quit" or the end of the input.
#pragma once

#include <cstdio>
#include <string>

#include "sim/result.h"

namespace sim::apps {

// Serves until "quit" or the end of the input; fails when the app cannot start.
Status runAppHost(const std::string& bundleId, int inputFd, std::FILE* output);

}  // namespace sim::apps
