// The preference file of the outside dark-mode tweak, Noctis, which the device may or may not
// have: the injector only reads it; the simulated device writes it to play that tweak.
#pragma once

#include "injector/Duskveil.h"

namespace sim {

// The file and its key are the injector's: duskveil::kNoctisSettingsPath and
// duskveil::kNoctisDarkModeKey.

enum class NoctisState { On, Off, Absent };

// Writes {LQDDarkModeEnabled: on} (atomically), or removes the file for Absent. False on failure.
bool setNoctis(NoctisState state);

}  // namespace sim
