#include "sim/device/noctis_preferences.h"

#include <filesystem>
#include <system_error>

#include "platform/device/device_root.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

namespace sim {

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
