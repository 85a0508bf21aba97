// Putting a device root back to a fresh device, as `initDevice` lays out a new one.
#pragma once

#include <filesystem>

#include "sim/result.h"

namespace sim {

// Removes everything under `root` (links removed as links, never followed), then lays the
// device out again with initDevice. The caller has checked that `root` holds a device and that
// it is not booted; `root` itself stays, so its owner and mode are kept.
Status eraseDevice(const std::filesystem::path& root);

}  // namespace sim
