// Whether the device root this process works on holds a device that `duskveil device init`
// laid out. Commands other than init refuse any other root, and create nothing in it.
#pragma once

#include "sim/result.h"

namespace tools {

sim::Status requireLaidOutDevice();

}  // namespace tools
