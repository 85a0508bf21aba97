// reloadSettings: the settings file into NightModeState, with the outside tweak's rule.
#include "injector/Duskveil.h"
#include "platform/foundation/BoolValue.h"
#include "platform/foundation/NSDictionary.h"

namespace duskveil {

void reloadSettings() {
    // A key that is absent, or a file that cannot be read, keeps the value the field had.
    if (auto settings = NSDictionary::dictionaryWithContentsOfFile(kSettingsPath)) {
        if (id enabled = settings->objectForKey(kEnabledKey)) {
            nightModeState.nightMode.store(foundation::boolValue(enabled),
                                           std::memory_order_relaxed);
        }
        if (id follow = settings->objectForKey(kNoctisIntegrationKey)) {
            nightModeState.followNoctis.store(foundation::boolValue(follow),
                                              std::memory_order_relaxed);
        }
    }
    // Following the outside tweak: night mode stands only while its dark mode is on. A file
    // that is missing or unreadable, or lacks the key, counts as dark mode off.
    if (nightModeOn() && nightModeState.followNoctis.load(std::memory_order_relaxed)) {
        auto noctis = NSDictionary::dictionaryWithContentsOfFile(kNoctisSettingsPath);
        if (!noctis || !foundation::boolValue(noctis->objectForKey(kNoctisDarkModeKey))) {
            nightModeState.nightMode.store(false, std::memory_order_relaxed);
        }
    }
}

}  // namespace duskveil
