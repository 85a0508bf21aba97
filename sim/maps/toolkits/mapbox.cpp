/*
 * Draws a map view in the palette that its style URL selects from a fixed table. The Objective-C
 * style setter stores the URL; look() fetches it through styleURL() and gives it to lookOfStyle,
 * which scans the table and builds the look from the matching row. A URL that matches no row, or
 * no URL at all, ends in the same fallback. The table and the palettes are constants, so the
 * stored URL is the one thing that varies between views.
 */
#include "sim/maps/toolkits/mapbox.h"

#include "platform/foundation/NSString.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// Mapbox Streets: off-white land, bright cyan water, orange highways, violet transit.
constexpr drawing::MapColours kStreets{
    .land = rgb(0xf8f4f0),
    .blocks = rgb(0xefe9e1),
    .water = rgb(0x75cff0),
    .park = rgb(0xd2edae),
    .highwayFill = rgb(0xffa35c),
    .highwayStroke = rgb(0xe57f2d),
    .arterialFill = rgb(0xffe9a3),
    .arterialStroke = rgb(0xe6cf7a),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xdedad3),
    .transitLine = rgb(0xb8a2d8),
    .stationIcon = rgb(0x8e6ac8),
    .poiIcon = rgb(0xe8735a),
    .roadText = rgb(0x4a4a4a),
    .highwayText = rgb(0x7a3d0c),
    .waterText = rgb(0x2a8ab8),
    .parkText = rgb(0x4f8a2c),
    .poiText = rgb(0x4a4a4a),
    .localityText = rgb(0x2b2b2b),
    .labelHalo = rgb(0xffffff),
};

// Mapbox Outdoors: sand land, greener parks, teal water.
constexpr drawing::MapColours kOutdoors{
    .land = rgb(0xf2eee2),
    .blocks = rgb(0xe8e2d2),
    .water = rgb(0x7ec8d8),
    .park = rgb(0xb9dd98),
    .highwayFill = rgb(0xf4b860),
    .highwayStroke = rgb(0xc98a35),
    .arterialFill = rgb(0xfff3c9),
    .arterialStroke = rgb(0xd9c38c),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xd6d0bd),
    .transitLine = rgb(0x9c8c7c),
    .stationIcon = rgb(0x6a8c3c),
    .poiIcon = rgb(0x6a8c3c),
    .roadText = rgb(0x5a5040),
    .highwayText = rgb(0x6e4a10),
    .waterText = rgb(0x2f7d90),
    .parkText = rgb(0x3f6f22),
    .poiText = rgb(0x4a4233),
    .localityText = rgb(0x2e281d),
    .labelHalo = rgb(0xfbf9f2),
};

// Mapbox Light: greys with pale blue water.
constexpr drawing::MapColours kLight{
    .land = rgb(0xf5f5f3),
    .blocks = rgb(0xebebe8),
    .water = rgb(0xcad2d3),
    .park = rgb(0xe4e8e0),
    .highwayFill = rgb(0xffffff),
    .highwayStroke = rgb(0xd6d6d6),
    .arterialFill = rgb(0xffffff),
    .arterialStroke = rgb(0xe0e0e0),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xe6e6e6),
    .transitLine = rgb(0xc4c4c4),
    .stationIcon = rgb(0x9e9e9e),
    .poiIcon = rgb(0xb0b0b0),
    .roadText = rgb(0x8a8a8a),
    .highwayText = rgb(0x707070),
    .waterText = rgb(0x8f9fa3),
    .parkText = rgb(0x8d9887),
    .poiText = rgb(0x7a7a7a),
    .localityText = rgb(0x5e5e5e),
    .labelHalo = rgb(0xffffff),
};

// Mapbox Dark: warm charcoal land, black-green water, grey roads, pale labels.
constexpr drawing::MapColours kDark{
    .land = rgb(0x343332),
    .blocks = rgb(0x3b3a39),
    .water = rgb(0x191a1a),
    .park = rgb(0x2f3a30),
    .highwayFill = rgb(0x5f5e5c),
    .highwayStroke = rgb(0x262626),
    .arterialFill = rgb(0x4a4948),
    .arterialStroke = rgb(0x2a2a29),
    .localFill = rgb(0x434241),
    .localStroke = rgb(0x2c2c2b),
    .transitLine = rgb(0x5a5a5a),
    .stationIcon = rgb(0x9a9a9a),
    .poiIcon = rgb(0x8a8a8a),
    .roadText = rgb(0x9e9e9e),
    .highwayText = rgb(0xc4c4c4),
    .waterText = rgb(0x5f6a6e),
    .parkText = rgb(0x7f8f80),
    .poiText = rgb(0xb4b4b4),
    .localityText = rgb(0xe0e0e0),
    .labelHalo = rgb(0x1e1e1e),
};

// Mapbox Navigation Night: deep navy land, near-black water, lit blue roads.
constexpr drawing::MapColours kNavigationNight{
    .land = rgb(0x1b2437),
    .blocks = rgb(0x212b40),
    .water = rgb(0x0b1220),
    .park = rgb(0x1c3038),
    .highwayFill = rgb(0x4d7fc2),
    .highwayStroke = rgb(0x16233a),
    .arterialFill = rgb(0x3a5680),
    .arterialStroke = rgb(0x162034),
    .localFill = rgb(0x2f4263),
    .localStroke = rgb(0x182238),
    .transitLine = rgb(0x4a5a78),
    .stationIcon = rgb(0x8fb3ff),
    .poiIcon = rgb(0x7a9ccc),
    .roadText = rgb(0xa9bbd8),
    .highwayText = rgb(0xdce8ff),
    .waterText = rgb(0x4e6a8f),
    .parkText = rgb(0x6fa3a0),
    .poiText = rgb(0xc8d6ee),
    .localityText = rgb(0xf0f5ff),
    .labelHalo = rgb(0x0e1526),
};

// One set of widths serves every style here, the fallback included, so styles differ in colours
// and in the day or night name.
constexpr drawing::RoadWidths kOwnRoads{2.5, 5, 7.5};

// The styles the stand-in knows, by their URL: a dark one is "night", every other "day".
struct KnownStyle {
    // Views a string literal, which lives as long as the program, so a row owns nothing.
    std::string_view url;
    // Points at a namespace-scope constant. Several versions of a style can therefore share one
    // palette, as the three Streets rows do.
    const drawing::MapColours* colours;
    // Decides the name passed to makeLook and nothing else; the colours come from the palette. A
    // new dark palette needs this set to true as well, or its look would be called "day".
    bool dark;
};
// Each version needs a row of its own, because URLs are compared whole. A dark style missing from
// the table would be drawn as Streets and named "day". The URLs are distinct, so the order of rows
// does not affect the result.
constexpr KnownStyle kStyles[] = {
    {"mapbox://styles/mapbox/streets-v9", &kStreets, false},
    {"mapbox://styles/mapbox/streets-v10", &kStreets, false},
    {"mapbox://styles/mapbox/streets-v11", &kStreets, false},
    {"mapbox://styles/mapbox/outdoors-v10", &kOutdoors, false},
    {"mapbox://styles/mapbox/outdoors-v11", &kOutdoors, false},
    {"mapbox://styles/mapbox/light-v9", &kLight, false},
    {"mapbox://styles/mapbox/light-v10", &kLight, false},
    {"mapbox://styles/mapbox/dark-v9", &kDark, true},
    {"mapbox://styles/mapbox/dark-v10", &kDark, true},
    {"mapbox://styles/mapbox/navigation-night-v1", &kNavigationNight, true},
};

// The style at the URL; an unknown URL or none: Streets, the SDK's default.
drawing::MapLook lookOfStyle(const NSURL* url) {
    // The URL may be null, as it is before one is set; skipping the loop then leads to the
    // fallback below.
    if (url) {
        for (const KnownStyle& style : kStyles) {
            // An exact, case-sensitive match: a trailing slash or an added query makes a URL
            // unknown. For ".../dark-v10" the eight rows before it fail, the ninth matches, and
            // the look is "night" with kDark.
            if (url->absoluteString() == style.url)
                return drawing::makeLook(style.dark ? "night" : "day", *style.colours, kOwnRoads);
        }
    }
    // Reached both without a URL and after a scan that found no match, so a caller gets a drawable
    // look in either case and cannot tell the two apart.
    return drawing::makeLook("day", kStreets, kOwnRoads);
}

}  // namespace

Class MGLMapView::staticClass() {
    // Registration happens once, when this static is first initialised. The getter and the setter
    // are bound to the same field, so what a caller stores is what look() later reads.
    static Class cls = registerStandInClass<MGLMapView>("MGLMapView", [](Class c) {
        defineRecordedGetter<&MGLMapView::styleURL_>(c, "styleURL");
        defineRecordedSetter<&MGLMapView::styleURL_>(c, "setStyleURL:");
    });
    return cls;
}

objc::Ref<NSURL> MGLMapView::styleURL() const {
    return locked(styleURL_);
}

drawing::MapLook MGLMapView::look() const {
    // The reference returned by styleURL() is a temporary that lives until the end of this full
    // expression, so the raw pointer stays valid throughout lookOfStyle. Keeping the pointer
    // beyond this statement would lose that guarantee.
    return lookOfStyle(styleURL().get());
}

void MGLMapView::addState(foundation::NSMutableDictionary& state) const {
    // The test guards the dereference as well as the entry: without a URL there is no string to
    // take and the key is absent. The URL is recorded as its absolute string, not as an NSURL
    // object.
    if (styleURL_) state.setObject(NSString::string(styleURL_->absoluteString()), "styleURL");
}

}  // namespace sim::maps
