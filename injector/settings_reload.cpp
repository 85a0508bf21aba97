// reloadSettings: the settings file into NightModeState, with the outside tweak's rule.
#include "injector/Duskveil.h"
#include "platform/foundation/BoolValue.h"
#include "platform/foundation/NSDictionary.h"

namespace duskveil {

void reloadSettings() {
    // The new values are decided first and stored once: the replacements read nightMode on the
    // app's threads meanwhile, and must never see the file's "enabled" standing for a moment
    // before the outside tweak's rule takes it back.
    bool nightMode = nightModeState.nightMode.load(std::memory_order_relaxed);
    bool followNoctis = nightModeState.followNoctis.load(std::memory_order_relaxed);

    // A key that is absent, or a file that cannot be read, keeps the value the field had.
    if (auto settings = NSDictionary::dictionaryWithContentsOfFile(kSettingsPath)) {
        if (id enabled = settings->objectForKey(kEnabledKey)) {
            nightMode = foundation::boolValue(enabled);
        }
        if (id follow = settings->objectForKey(kNoctisIntegrationKey)) {
            followNoctis = foundation::boolValue(follow);
        }
    }
    // Following the outside tweak: night mode stands only while its dark mode is on. A file
    // that is missing or unreadable, or lacks the key, counts as dark mode off.
    if (nightMode && followNoctis) {
        auto noctis = NSDictionary::dictionaryWithContentsOfFile(kNoctisSettingsPath);
        if (!noctis || !foundation::boolValue(noctis->objectForKey(kNoctisDarkModeKey))) {
            nightMode = false;
        }
    }
    nightModeState.followNoctis.store(followNoctis, std::memory_order_relaxed);
    nightModeState.nightMode.store(nightMode, std::memory_order_relaxed);
}

}  // namespace duskveil
