#include "sim/maps/toolkits/mapkit.h"

namespace sim::maps {

namespace {

// MapKit's own day map: cream land, sky-blue water, amber highways, red stations; slim roads.
drawing::MapPalette ownDayPalette() {
    using drawing::rgb;
    return {"day",         rgb(0xf5f3ee), rgb(0x9fcdf3), rgb(0xcfe8c0), rgb(0xf7c96b),
            rgb(0xd9a441), rgb(0xffffff), rgb(0xd6d0c2), rgb(0xffffff), rgb(0xe0dbd0),
            rgb(0x8a8f99), rgb(0xd2463c), rgb(0xffffff), rgb(0x333333)};
}
constexpr drawing::RoadWidths kOwnRoads{2, 4, 6};

}  // namespace

Class MKMapView::staticClass() {
    static Class cls =
        registerStandInClass<MKMapView>("MKMapView", [](Class c) { defineMethods(c); });
    return cls;
}

drawing::MapLook MKMapView::look() const {
    return {showsNightMode() ? drawing::nightPalette() : ownDayPalette(), kOwnRoads};
}

}  // namespace sim::maps
