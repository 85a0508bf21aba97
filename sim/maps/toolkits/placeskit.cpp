#include "sim/maps/toolkits/placeskit.h"

namespace sim::maps {

Class PXPlacesMapView::staticClass() {
    static Class cls =
        registerStandInClass<PXPlacesMapView>("PXPlacesMapView", [](Class c) { defineMethods(c); });
    return cls;
}

drawing::MapLook PXPlacesMapView::look() const {
    return {showsNightMode() ? drawing::nightPalette() : drawing::dayPalette()};
}

void registerPlacesKitClasses() {
    PXPlacesMapView::staticClass();
}

}  // namespace sim::maps
