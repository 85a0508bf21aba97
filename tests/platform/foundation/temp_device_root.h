// A fresh device root in a temporary folder for one test, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/device/device_root.h"

// The folder is created on construction and deleted with the object, so paths handed out by path()
// or host() must not be used after it is gone.
class TempDeviceRoot {
  public:
    TempDeviceRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "duskveil-test-XXXXXX").string();
        // mkdtemp writes the generated name over the X characters in this buffer, so pattern is
        // worth keeping only once the call has succeeded.
        if (::mkdtemp(pattern.data())) path_ = pattern;
        device::setRoot(path_);
        std::filesystem::create_directories(path_ / "var/mobile/Library/Preferences");
    }
    ~TempDeviceRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path host(const std::string& devicePath) const {
        // The leading slash has to go, because joining an absolute path would discard path_. So
        // "/var/mobile" lands under the temporary folder, and devicePath must not be empty.
        return path_ / devicePath.substr(1);
    }

  private:
    std::filesystem::path path_;
};
