// The layout of a simulated device: the folders every device has, created under a root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// The device folders that `initDevice` creates, as device paths.
const std::vector<std::string>& deviceFolders();

// Lays out a device under `root` (which may exist): every folder of deviceFolders(), and
// "/User" as a link to "/var/mobile", the device's own files (device_data.h), the built-in
// simulated apps (simulated_apps.h) with the system's Mail and Safari (system_apps.h), the base
// packages recorded in its package database, and then the product installed from its package,
// as the device's dpkg installs it (laying out again reinstalls it). `root` becomes this
// process's device root. The outside dark-mode tweak's preference file is not created. Throws
// device::RootRefused, before anything is written, for a root that cannot be used, and
// std::runtime_error (a filesystem_error for a file that cannot be made) naming the fault.
void initDevice(const std::filesystem::path& root);

}  // namespace sim
