// The executable of the PlacesKit stand-in framework: loading it brings PXPlacesMapView into
// the process, as loading the device's framework does.
#include "sim/maps/toolkits/placeskit.h"

namespace {
[[gnu::constructor]] void placesKitLoaded() {
    sim::maps::registerPlacesKitClasses();
}
}  // namespace
