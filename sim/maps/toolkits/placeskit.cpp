/*
 * Draws a map that has its own day palette but takes its night from MapKit. look() checks the
 * inherited night-mode flag and either calls mapKitLook or builds the day look here.
 */
#include "sim/maps/toolkits/placeskit.h"

#include "sim/maps/toolkits/mapkit.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// The Photos places map's day map: warm paper land, pale teal water, rose highways; the slimmest
// roads.
constexpr drawing::MapColours kDay{
    .land = rgb(0xf7efe6),
    .blocks = rgb(0xf0e4d6),
    .water = rgb(0xa6d8e8),
    .park = rgb(0xdcebc6),
    .highwayFill = rgb(0xf2a7a0),
    .highwayStroke = rgb(0xd9776c),
    .arterialFill = rgb(0xfff6e8),
    .arterialStroke = rgb(0xe3cdb5),
    .localFill = rgb(0xfffaf2),
    .localStroke = rgb(0xe9dccb),
    .transitLine = rgb(0xb49a88),
    .stationIcon = rgb(0xe0527a),
    .poiIcon = rgb(0xc9784f),
    .roadText = rgb(0x6b5443),
    .highwayText = rgb(0x8a3b33),
    .waterText = rgb(0x3b8aa3),
    .parkText = rgb(0x55804a),
    .poiText = rgb(0x5a3d2b),
    .localityText = rgb(0x3f2a1d),
    .labelHalo = rgb(0xfffdf8),
};
constexpr drawing::RoadWidths kOwnRoads{1.5, 3.5, 5};

}  // namespace

Class PXPlacesMapView::staticClass() {
    static Class cls =
        registerStandInClass<PXPlacesMapView>("PXPlacesMapView", [](Class c) { defineMethods(c); });
    return cls;
}

drawing::MapLook PXPlacesMapView::look() const {
    // The widths change along with the colours: day uses 1.5, 3.5 and 5, while night brings
    // MapKit's 2, 4 and 6.
    return showsNightMode() ? mapKitLook(true) : drawing::makeLook("day", kDay, kOwnRoads);
}

void registerPlacesKitClasses() {
    // Called for its side effect, so the returned Class is dropped. A repeated call registers
    // nothing new, because staticClass() keeps its result in a static.
    PXPlacesMapView::staticClass();
}

}  // namespace sim::maps
