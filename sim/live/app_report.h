// What one installed app of a booted device is, and, when it runs, what it reports of itself
// over its socket: Duskveil active or inert, each map's class and look, the last URL it was
// given. The one description `duskveil apps` prints and the console's device API serves.
#pragma once

#include <nlohmann/json.hpp>

#include "sim/live/device_state.h"

namespace sim::live {

// {"name", "bundleId", "urlSchemes", "pid", "duskveil", "maps": [{"id", "class", "look"}],
// "lastURL"}; pid, duskveil and lastURL are null for an app that does not run, and "error"
// says why when a running app could not be asked.
nlohmann::ordered_json describeApp(const AppProcessState& entry);

}  // namespace sim::live
