// The preference file of the outside dark-mode tweak, Noctis, which the device may or may not
// have: the injector only reads it; the simulated device writes it to play that tweak.
#pragma once

#include <string_view>

namespace sim {

inline constexpr std::string_view kNoctisPreferencesPath =
    "/var/mobile/Library/Preferences/com.laughingquoll.noctis.plist";
inline constexpr std::string_view kNoctisDarkModeKey = "LQDDarkModeEnabled";

enum class NoctisState { On, Off, Absent };

// Writes {LQDDarkModeEnabled: on} (atomically), or removes the file for Absent. False on failure.
bool setNoctis(NoctisState state);

}  // namespace sim
