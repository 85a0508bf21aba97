/*
 * Draws the map view of one app in a day or a night palette, chosen from the scheme string last
 * stored. Registration binds a getter and a setter to a single field; look() reads that field
 * through mapScheme(), searches it for a marker and passes the matching palette to makeLook. Since
 * the string is kept as given and examined on each look(), nothing has to be refreshed when it
 * changes.
 */
#include "sim/maps/toolkits/hsi_maps.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// HSIMaps' day scheme: grey-green land, steel-blue water, mustard highways, teal stations;
// hairline streets.
constexpr drawing::MapColours kDay{
    .land = rgb(0xecece4),
    .blocks = rgb(0xe2e2d8),
    .water = rgb(0x9bc4e2),
    .park = rgb(0xbfd9a8),
    .highwayFill = rgb(0xf6d04d),
    .highwayStroke = rgb(0xc9a227),
    .arterialFill = rgb(0xfbfbf5),
    .arterialStroke = rgb(0xc9c7bb),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xd9d8cf),
    .transitLine = rgb(0xa07a5a),
    .stationIcon = rgb(0x48a7a0),
    .poiIcon = rgb(0x5d7f96),
    .roadText = rgb(0x4b555a),
    .highwayText = rgb(0x6a5410),
    .waterText = rgb(0x3a6d92),
    .parkText = rgb(0x4f7a39),
    .poiText = rgb(0x2f3a40),
    .localityText = rgb(0x1f272b),
    .labelHalo = rgb(0xf7f7f0),
};

// Its night scheme: slate-teal land, petrol water, amber highways, bright teal stations.
constexpr drawing::MapColours kNight{
    .land = rgb(0x1f2a2e),
    .blocks = rgb(0x263337),
    .water = rgb(0x0e3446),
    .park = rgb(0x1d3b2f),
    .highwayFill = rgb(0xc08d2e),
    .highwayStroke = rgb(0x4a3a17),
    .arterialFill = rgb(0x4d5b5f),
    .arterialStroke = rgb(0x18211f),
    .localFill = rgb(0x3a474b),
    .localStroke = rgb(0x1a2426),
    .transitLine = rgb(0x9b7a5d),
    .stationIcon = rgb(0x4fd1c5),
    .poiIcon = rgb(0x7fb3d5),
    .roadText = rgb(0xaebfc2),
    .highwayText = rgb(0xf0c46a),
    .waterText = rgb(0x5d9bb8),
    .parkText = rgb(0x7db38e),
    .poiText = rgb(0xd4e0e2),
    .localityText = rgb(0xeef5f5),
    .labelHalo = rgb(0x141c1f),
};
// Both schemes share these widths, so switching between day and night changes colours and leaves
// the roads' geometry alone.
constexpr drawing::RoadWidths kOwnRoads{1.5, 4, 6.5};

}  // namespace

Class HSIMapView::staticClass() {
    // A function-local static: the class is registered on the first call, and later calls return
    // the same Class.
    static Class cls = registerStandInClass<HSIMapView>("HSIMapView", [](Class c) {
        defineRecordedGetter<&HSIMapView::scheme_>(c, "mapScheme");
        defineRecordedSetter<&HSIMapView::scheme_>(c, "setMapScheme:");
    });
    return cls;
}

objc::Ref<NSString> HSIMapView::mapScheme() const {
    return locked(scheme_);
}

drawing::MapLook HSIMapView::look() const {
    objc::Ref<NSString> scheme = mapScheme();
    // The null test comes first, so a view without a scheme is drawn as day. The search is
    // case-sensitive and matches anywhere: "normal.night" has ".night" at index 6 and gives night,
    // while "normal.day" gives npos and so day.
    bool night = scheme && scheme->utf8().find(".night") != std::string::npos;
    return night ? drawing::makeLook("night", kNight, kOwnRoads)
                 : drawing::makeLook("day", kDay, kOwnRoads);
}

void HSIMapView::addState(foundation::NSMutableDictionary& state) const {
    // With no scheme set the key is left out, so setObject is not handed a null reference.
    if (scheme_) state.setObject(scheme_, "mapScheme");
}

}  // namespace sim::maps
