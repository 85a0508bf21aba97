/*
 * Registers PXPlacesMapView by asking for its class object.
 */
#include "sim/maps/placeskit.h"

#include "sim/maps/night_mode_map_view.h"

namespace sim::maps {

void registerPlacesKitClasses() {
    PXPlacesMapView::staticClass();
}

}  // namespace sim::maps
