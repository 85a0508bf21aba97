// The settings store the injector reads: where the shared settings file lives, the keys in it,
// the notification that says it changed, and the outside dark-mode tweak's file that night
// mode may follow. Constants only, so that whatever writes or inspects the settings (the
// settings panel, the simulated device, the command line) names the same file and keys without
// taking in the injector itself.
#pragma once

#include <string_view>

namespace duskveil {

// The shared settings, written by the settings panel (duskveilsettings) and only read here.
inline constexpr std::string_view kSettingsPath =
    "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";
inline constexpr std::string_view kSettingsChangedNotification =
    "com.kestrane.duskveilsettings/settingschanged";
inline constexpr std::string_view kEnabledKey = "enabled";
inline constexpr std::string_view kNoctisIntegrationKey = "noctisIntegration";
// Followed directly by an app's bundle identifier, exactly as the app reports it.
inline constexpr std::string_view kPerAppKeyPrefix = "Settings-";

// The outside dark-mode tweak's settings, read (never written) while night mode follows it.
inline constexpr std::string_view kNoctisSettingsPath =
    "/var/mobile/Library/Preferences/com.laughingquoll.noctis.plist";
inline constexpr std::string_view kNoctisDarkModeKey = "LQDDarkModeEnabled";

}  // namespace duskveil
