#include "sim/device/noctis_preferences.h"

#include <filesystem>
#include <system_error>

#include "platform/device/device_root.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

namespace sim {

std::optional<NoctisState> noctisStateNamed(std::string_view name) {
    if (name == "on") return NoctisState::On;
    if (name == "off") return NoctisState::Off;
    if (name == "absent") return NoctisState::Absent;
    return std::nullopt;
}

std::string_view nameOf(NoctisState state) {
    switch (state) {
        case NoctisState::On:
            return "on";
        case NoctisState::Off:
            return "off";
        case NoctisState::Absent:
            break;
    }
    return "absent";
}

NoctisState currentNoctisState() {
    objc::Ref<NSDictionary> file =
        NSDictionary::dictionaryWithContentsOfFile(duskveil::kNoctisSettingsPath);
    if (!file) return NoctisState::Absent;
    auto* value = objc::cast<NSNumber>(file->objectForKey(duskveil::kNoctisDarkModeKey));
    return value && value->boolValue() ? NoctisState::On : NoctisState::Off;
}

bool setNoctis(NoctisState state) {
    if (state == NoctisState::Absent) {
        std::optional<std::filesystem::path> file = device::hostPath(duskveil::kNoctisSettingsPath);
        std::error_code ec;
        if (file) std::filesystem::remove(*file, ec);
        return file && !ec;
    }
    auto preferences = NSMutableDictionary::dictionary();
    preferences->setObject(NSNumber::numberWithBool(state == NoctisState::On),
                           duskveil::kNoctisDarkModeKey);
    return preferences->writeToFile(duskveil::kNoctisSettingsPath, true);
}

}  // namespace sim
