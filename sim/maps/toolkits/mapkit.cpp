#include "sim/maps/toolkits/mapkit.h"

namespace sim::maps {

Class MKMapView::staticClass() {
    static Class cls =
        registerStandInClass<MKMapView>("MKMapView", [](Class c) { defineMethods(c); });
    return cls;
}

drawing::MapLook MKMapView::look() const {
    return {showsNightMode() ? drawing::nightPalette() : drawing::dayPalette()};
}

}  // namespace sim::maps
