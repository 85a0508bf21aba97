// The system's own apps that take the URLs the settings page opens: Mail (mailto) and Safari
// (http, https). They carry no maps; a booted one shows the last URL it was given.
#pragma once

#include <vector>

#include "sim/device/simulated_apps.h"

namespace sim {

const std::vector<SimulatedApp>& systemApps();

}  // namespace sim
