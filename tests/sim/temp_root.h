// A fresh device root in a temporary folder, laid out as `duskveil device init` does, chosen
// for this process, removed at the end.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "sim/device/device_layout.h"
#include "tests/fixtures/temp_device_root.h"

namespace sim::testing {

// Lays a device out under `root`; a fault stops the test's fixture with the layout's message.
inline void layOutDevice(const std::filesystem::path& root) {
    if (Status laid = initDevice(root); !laid) throw std::runtime_error(laid.error().message);
}

class TempRoot : public testing_support::TempDeviceRoot {
  public:
    TempRoot() { layOutDevice(path()); }

    std::filesystem::path runFolder() const { return host("/var/run/duskveil"); }
};

}  // namespace sim::testing
