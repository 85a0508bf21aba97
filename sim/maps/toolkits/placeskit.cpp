#include "sim/maps/toolkits/placeskit.h"

namespace sim::maps {

namespace {

// The Photos places map's day map: warm paper land, pale teal water, rose highways; the slimmest
// roads.
drawing::MapPalette ownDayPalette() {
    using drawing::rgb;
    return {"day",         rgb(0xf7efe6), rgb(0xa6d8e8), rgb(0xdcebc6), rgb(0xf2a7a0),
            rgb(0xd9776c), rgb(0xfff6e8), rgb(0xe3cdb5), rgb(0xfffaf2), rgb(0xe9dccb),
            rgb(0xb49a88), rgb(0xe0527a), rgb(0xfffdf8), rgb(0x5a3d2b)};
}
constexpr drawing::RoadWidths kOwnRoads{1.5, 3.5, 5};

}  // namespace

Class PXPlacesMapView::staticClass() {
    static Class cls =
        registerStandInClass<PXPlacesMapView>("PXPlacesMapView", [](Class c) { defineMethods(c); });
    return cls;
}

drawing::MapLook PXPlacesMapView::look() const {
    return {showsNightMode() ? drawing::nightPalette() : ownDayPalette(), kOwnRoads};
}

void registerPlacesKitClasses() {
    PXPlacesMapView::staticClass();
}

}  // namespace sim::maps
