// The preference file of the outside dark-mode tweak, Noctis, which the device may or may not
// have: the injector only reads it; the simulated device writes it to play that tweak.
#pragma once

#include <optional>
#include <string_view>

#include "injector/settings_store.h"
#include "sim/result.h"

namespace sim {

// The file and its key are the injector's: duskveil::kNoctisSettingsPath and
// duskveil::kNoctisDarkModeKey.

enum class NoctisState { On, Off, Absent };

// "on", "off" or "absent", as commands and the console spell the states; none for other text.
std::optional<NoctisState> noctisStateNamed(std::string_view name);
std::string_view nameOf(NoctisState state);

// The state the device's file stands for now: absent without a readable file, on only when
// its key is true.
NoctisState currentNoctisState();

// Writes {LQDDarkModeEnabled: on} (atomically), or removes the file for Absent.
Status setNoctis(NoctisState state);

}  // namespace sim
