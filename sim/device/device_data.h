// Where the files that `device init` lays out come from: one data folder, beside the running
// binary when installed (PREFIX/lib/duskveil for PREFIX/bin/duskveil), else in the build
// tree that built this program. It holds "device/" (the simulated device's own files at
// their device paths) and "packages/" (the .deb files `device init` installs).
#pragma once

#include <filesystem>
#include <vector>

#include "sim/result.h"

namespace sim {

// The data folder, or an Error naming where it looked when there is none.
Result<std::filesystem::path> deviceDataFolder();

// The packages of the data folder, by name.
Result<std::vector<std::filesystem::path>> bundledPackages();

}  // namespace sim
