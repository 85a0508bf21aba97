// A fresh device root in a temporary folder, laid out as `duskveil device init` does, chosen
// for this process, removed at the end.
#pragma once

#include <filesystem>
#include <string>

#include "sim/device/device_layout.h"
#include "tests/fixtures/temp_device_root.h"

namespace sim::testing {

class TempRoot : public testing_support::TempDeviceRoot {
  public:
    TempRoot() { sim::initDevice(path()); }

    std::filesystem::path runFolder() const { return host("/var/run/duskveil"); }
};

}  // namespace sim::testing
