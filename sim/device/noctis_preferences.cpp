/*
 * Reads and writes a one-key property list whose presence matters as much as its content. Reading
 * and writing go through the Foundation dictionary by device path, while removal works on the host
 * path. Nothing is cached, so each query loads the file again.
 */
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
            // Shares the final return, which also answers for a value outside the enum.
            break;
    }
    return "absent";
}

NoctisState currentNoctisState() {
    objc::Ref<NSDictionary> file =
        NSDictionary::dictionaryWithContentsOfFile(duskveil::kNoctisSettingsPath);
    if (!file) return NoctisState::Absent;
    auto* value = objc::cast<NSNumber>(file->objectForKey(duskveil::kNoctisDarkModeKey));
    // A missing key or a null cast gives Off; Absent is kept for a file that did not load.
    return value && value->boolValue() ? NoctisState::On : NoctisState::Off;
}

Status setNoctis(NoctisState state) {
    const std::string devicePath(duskveil::kNoctisSettingsPath);
    std::optional<std::filesystem::path> file = device::hostPath(devicePath);
    if (!file)
        return failure("Noctis's preference file " + devicePath +
                       " has no place in the device root");
    if (state == NoctisState::Absent) {
        std::error_code ec;
        // A file that is already gone sets no error, so asking for Absent twice succeeds.
        std::filesystem::remove(*file, ec);
        if (ec) return failure("cannot remove " + file->string() + ": " + ec.message());
        return {};
    }
    // Starts empty, so the written file holds this key alone.
    auto preferences = NSMutableDictionary::dictionary();
    preferences->setObject(NSNumber::numberWithBool(state == NoctisState::On),
                           duskveil::kNoctisDarkModeKey);
    // The property-list write answers yes or no, as on the device.
    if (!preferences->writeToFile(duskveil::kNoctisSettingsPath, true))
        return failure("cannot write " + file->string());
    return {};
}

}  // namespace sim
