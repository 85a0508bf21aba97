/*
 * Supplies the system map's day and night looks, both to its own view class and to other maps that
 * borrow them. The choice sits in a free function taking a plain flag, so a caller needs no
 * MKMapView to get a look. The view adds just its class registration and passes its current
 * night-mode flag to that function.
 */
#include "sim/maps/toolkits/mapkit.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// MapKit's own day map: cream land, sky-blue water, amber highways, red stations; slim roads.
constexpr drawing::MapColours kDay{
    .land = rgb(0xf5f3ee),
    .blocks = rgb(0xece8df),
    .water = rgb(0x9fcdf3),
    .park = rgb(0xcfe8c0),
    .highwayFill = rgb(0xf7c96b),
    .highwayStroke = rgb(0xd9a441),
    .arterialFill = rgb(0xffffff),
    .arterialStroke = rgb(0xd6d0c2),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xe0dbd0),
    .transitLine = rgb(0x8a8f99),
    .stationIcon = rgb(0xd2463c),
    .poiIcon = rgb(0xf08c2e),
    .roadText = rgb(0x4a4a4a),
    .highwayText = rgb(0x6b4b12),
    .waterText = rgb(0x3f78b5),
    .parkText = rgb(0x3d7a3a),
    .poiText = rgb(0x333333),
    .localityText = rgb(0x222222),
    .labelHalo = rgb(0xffffff),
};

// Its night mode: neutral charcoal land, deep blue water, muted gold highways, coral stations.
constexpr drawing::MapColours kNight{
    .land = rgb(0x2b2d31),
    .blocks = rgb(0x33363b),
    .water = rgb(0x1b3a57),
    .park = rgb(0x23392b),
    .highwayFill = rgb(0x8a7550),
    .highwayStroke = rgb(0x3c3428),
    .arterialFill = rgb(0x5a5e66),
    .arterialStroke = rgb(0x26282c),
    .localFill = rgb(0x45484e),
    .localStroke = rgb(0x2a2c30),
    .transitLine = rgb(0x8e7cc3),
    .stationIcon = rgb(0xff6961),
    .poiIcon = rgb(0xff9f0a),
    .roadText = rgb(0xc7c7cc),
    .highwayText = rgb(0xf2d8a7),
    .waterText = rgb(0x7fa7d1),
    .parkText = rgb(0x8fbf95),
    .poiText = rgb(0xe5e5ea),
    .localityText = rgb(0xffffff),
    .labelHalo = rgb(0x1c1c1e),
};

// Shared by both modes, and so also by a map that borrows the night look from here.
constexpr drawing::RoadWidths kOwnRoads{2, 4, 6};

}  // namespace

// PXPlacesMapView calls this with true, so a change to the night palette or the widths changes
// that map's night too.
drawing::MapLook mapKitLook(bool nightMode) {
    return nightMode ? drawing::makeLook("night", kNight, kOwnRoads)
                     : drawing::makeLook("day", kDay, kOwnRoads);
}

Class MKMapView::staticClass() {
    // The methods are bound by defineMethods; this class has no field of its own to bind. The
    // static makes the registration happen once.
    static Class cls =
        registerStandInClass<MKMapView>("MKMapView", [](Class c) { defineMethods(c); });
    return cls;
}

drawing::MapLook MKMapView::look() const {
    return mapKitLook(showsNightMode());
}

}  // namespace sim::maps
