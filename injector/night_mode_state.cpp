#include "injector/Duskveil.h"

namespace duskveil {

// Constant-initialised, so it is zero before any code of the library runs, and never freed.
constinit NightModeState nightModeState;

}  // namespace duskveil
