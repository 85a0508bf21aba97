// The layout of a simulated device: the folders every device has, created under a root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// The device folders that `initDevice` creates, as device paths.
const std::vector<std::string>& deviceFolders();

// Lays out a device under `root` (which may exist): every folder of deviceFolders(), and
// "/User" as a link to "/var/mobile", and every built image and resource that a component
// declared with duskveil_install_target / duskveil_install_file, and the built-in simulated
// apps (simulated_apps.h). `root` becomes this process's device root. The outside dark-mode
// tweak's preference file is not created. Throws device::RootRefused, before anything is
// written, for a root that cannot be used, and std::filesystem::filesystem_error on failure.
void initDevice(const std::filesystem::path& root);

}  // namespace sim
