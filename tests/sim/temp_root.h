// A fresh device root in a temporary folder, laid out, chosen for this process, removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/device/device_root.h"
#include "sim/device/device_layout.h"

namespace sim::testing {

class TempRoot {
  public:
    TempRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "duskveil-sim-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        sim::initDevice(path_);  // which also makes it this process's root
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    ~TempRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path host(const std::string& devicePath) const {
        return path_ / devicePath.substr(1);
    }
    std::filesystem::path runFolder() const { return host("/var/run/duskveil"); }

  private:
    std::filesystem::path path_;
};

}  // namespace sim::testing
