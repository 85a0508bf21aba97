// The layout of a simulated device: the folders every device has, created under a root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/result.h"

namespace sim {

// The device folders that `initDevice` creates, as device paths.
const std::vector<std::string>& deviceFolders();

// Lays out a device under `root` (which may exist): every folder of deviceFolders(), and
// "/User" as a link to "/var/mobile", the device's own files (device_data.h), the built-in
// simulated apps (simulated_apps.h) with the system's Mail and Safari (system_apps.h), the base
// packages recorded in its package database, and then the product installed from its package,
// as the device's dpkg installs it (laying out again reinstalls it). `root` becomes this
// process's device root. The outside dark-mode tweak's preference file is not created. A root
// that cannot be used is refused before anything is written; every fault is an Error naming
// the root, the path at fault and, where there is one, what to do.
Status initDevice(const std::filesystem::path& root);

}  // namespace sim
