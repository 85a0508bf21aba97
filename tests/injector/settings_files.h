// Settings files for the injector's tests, written as the settings panel and the outside
// tweak write them, on the device root of the test.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "injector/Duskveil.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace duskveil::testing {

using Entries = std::initializer_list<std::pair<std::string, objc::Ref<objc::Object>>>;

inline objc::Ref<objc::Object> yes() {
    return NSNumber::numberWithBool(true);
}
inline objc::Ref<objc::Object> no() {
    return NSNumber::numberWithBool(false);
}

inline void writePlist(std::string_view devicePath, Entries entries) {
    auto dictionary = NSMutableDictionary::dictionary();
    for (const auto& [key, value] : entries) dictionary->setObject(value, key);
    if (!dictionary->writeToFile(devicePath, true)) throw std::runtime_error("cannot write plist");
}

inline void writeText(std::string_view devicePath, const std::string& text) {
    std::ofstream(*device::hostPath(devicePath)) << text;
}

inline void removeFile(std::string_view devicePath) {
    std::filesystem::remove(*device::hostPath(devicePath));
}

}  // namespace duskveil::testing
