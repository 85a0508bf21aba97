// The start every app host makes, in the device's order: the app's bundle becomes the main
// bundle, the map classes the app carries are registered, the substrate loader puts in every
// library whose filter matches (whose initialiser then runs), and the app records itself in
// the device's process table under its executable's name.
#pragma once

#include <string>
#include <vector>

#include "sim/device/process_table.h"
#include "sim/device/simulated_apps.h"
#include "sim/result.h"

namespace sim::apps {

struct StartedApp {
    SimulatedApp app;
    ProcessRecord record;
    std::vector<std::string> onDemandFrameworks;  // from the main bundle
};

// The started app, or why it cannot start: not installed, a map class the device does not
// know, no record in the process table.
Result<StartedApp> startApp(const std::string& bundleId);

}  // namespace sim::apps
