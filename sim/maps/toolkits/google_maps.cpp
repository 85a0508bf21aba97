#include "sim/maps/toolkits/google_maps.h"

#include "platform/foundation/NSNumber.h"
#include "sim/maps/drawing/google_style.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// The Google Maps SDK's day map, which styles start from: cool grey land, periwinkle water,
// golden highways, blue stations; broad roads.
constexpr drawing::MapColours kSdkDay{
    .land = rgb(0xf1f3f4),
    .blocks = rgb(0xe8eaed),
    .water = rgb(0x8ab4f8),
    .park = rgb(0xc8e6c9),
    .highwayFill = rgb(0xfbc02d),
    .highwayStroke = rgb(0xe8a500),
    .arterialFill = rgb(0xffffff),
    .arterialStroke = rgb(0xdadce0),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xe8eaed),
    .transitLine = rgb(0x9aa0a6),
    .stationIcon = rgb(0x1a73e8),
    .poiIcon = rgb(0xea4335),
    .roadText = rgb(0x5f6368),
    .highwayText = rgb(0x7a4f00),
    .waterText = rgb(0x3367d6),
    .parkText = rgb(0x188038),
    .poiText = rgb(0x3c4043),
    .localityText = rgb(0x202124),
    .labelHalo = rgb(0xffffff),
};
constexpr drawing::RoadWidths kSdkRoads{3, 5, 8};

// The Google Maps app's driving tiles by day: olive-grey land, orange highways drawn widest of
// all, green stations.
constexpr drawing::MapColours kDrivingDay{
    .land = rgb(0xeef0e6),
    .blocks = rgb(0xe4e6da),
    .water = rgb(0x7fb8e0),
    .park = rgb(0xb9dcb0),
    .highwayFill = rgb(0xff9e40),
    .highwayStroke = rgb(0xd9731a),
    .arterialFill = rgb(0xfff3c4),
    .arterialStroke = rgb(0xd8c98a),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xd7d9cf),
    .transitLine = rgb(0x8d9199),
    .stationIcon = rgb(0x34a853),
    .poiIcon = rgb(0x8d6e63),
    .roadText = rgb(0x3c4043),
    .highwayText = rgb(0x6d3b00),
    .waterText = rgb(0x2f6fa3),
    .parkText = rgb(0x2e7d32),
    .poiText = rgb(0x202124),
    .localityText = rgb(0x111111),
    .labelHalo = rgb(0xffffff),
};

// The tiles' high-contrast driving style: near-black land, white roads, yellow highways and
// white labels on black halos.
constexpr drawing::MapColours kHighContrastDriving{
    .land = rgb(0x0f1318),
    .blocks = rgb(0x161b21),
    .water = rgb(0x0b2136),
    .park = rgb(0x13251a),
    .highwayFill = rgb(0xffd400),
    .highwayStroke = rgb(0x000000),
    .arterialFill = rgb(0xf0f0f0),
    .arterialStroke = rgb(0x000000),
    .localFill = rgb(0xb8b8b8),
    .localStroke = rgb(0x000000),
    .transitLine = rgb(0x6f7782),
    .stationIcon = rgb(0xffffff),
    .poiIcon = rgb(0x00e5ff),
    .roadText = rgb(0xffffff),
    .highwayText = rgb(0xffd400),
    .waterText = rgb(0x6fb6ff),
    .parkText = rgb(0x7ee08a),
    .poiText = rgb(0xffffff),
    .localityText = rgb(0xffffff),
    .labelHalo = rgb(0x000000),
};
constexpr drawing::RoadWidths kDrivingRoads{3.5, 6, 10};

}  // namespace

Class GMSMapView::staticClass() {
    static Class cls = registerStandInClass<GMSMapView>("GMSMapView", [](Class c) {
        // The template argument gives the method one object parameter, whose description is added
        // to the recorded call. Nothing else is stored, so this message does not affect the look.
        defineRecordedAction<id>(c, "willMoveToSuperview:");
        defineRecordedGetter<&GMSMapView::style_>(c, "mapStyle");
        // An argument that is no GMSMapStyle, or nil, leaves no style stored, which puts the map
        // back to its day look.
        defineRecordedSetter<&GMSMapView::style_>(c, "setMapStyle:");
    });
    return cls;
}

objc::Ref<GMSMapStyle> GMSMapView::mapStyle() const {
    // Answers a counted reference copied under the lock, so the style stays alive for the caller
    // even if another one is set meanwhile.
    return locked(style_);
}

drawing::MapLook googleMapsDayLook() {
    return drawing::makeLook("day", kSdkDay, kSdkRoads);
}

drawing::MapLook GMSMapView::look() const {
    // Taken once and used throughout, so the look comes from a single style even when setMapStyle:
    // runs on another thread during the loop.
    objc::Ref<GMSMapStyle> style = mapStyle();
    if (!style) return googleMapsDayLook();
    std::vector<drawing::StyleRule> rules;
    rules.reserve(style->rules().size());
    // Only the drawing form of a rule is needed here, and the document's order is kept.
    for (const GMSMapStyle::Rule& rule : style->rules()) rules.push_back(rule.drawn);
    // The rules start from a fresh day look, not from the result of an earlier style, so styles
    // set one after another do not add up.
    return drawing::styledLook(googleMapsDayLook(), rules);
}

void GMSMapView::addState(foundation::NSMutableDictionary& state) const {
    // Reads the field directly, since mapStyle() would lock the mutex that state() holds. Without
    // a style the key is absent.
    if (style_) state.setObject(style_->rulesDescription(), "mapStyle");
}

Class GMSTilesEntityProvider::staticClass() {
    static Class cls =
        registerStandInClass<GMSTilesEntityProvider>("GMSTilesEntityProvider", [](Class c) {
            // No template arguments, so the method takes no parameters and the record holds the
            // bare selector.
            defineRecordedAction(c, "updateGlobalMapStyle");
            // A message with YES is recorded as "setPreferHighContrastDrivingStyle: YES", and then
            // the flag becomes true under the lock.
            defineRecordedSetter<&GMSTilesEntityProvider::highContrast_>(
                c, "setPreferHighContrastDrivingStyle:");
        });
    return cls;
}

bool GMSTilesEntityProvider::prefersHighContrastDrivingStyle() const {
    return locked(highContrast_);
}

drawing::MapLook GMSTilesEntityProvider::look() const {
    // Both choices share the same road widths, so the flag changes the colours and the look's name
    // but not how wide roads are drawn.
    return prefersHighContrastDrivingStyle()
               ? drawing::makeLook("high-contrast driving", kHighContrastDriving, kDrivingRoads)
               : drawing::makeLook("day", kDrivingDay, kDrivingRoads);
}

void GMSTilesEntityProvider::addState(foundation::NSMutableDictionary& state) const {
    // Reported even when false, unlike the map view's style; read directly because the mutex is
    // already held.
    state.setObject(NSNumber::numberWithBool(highContrast_), "preferHighContrastDrivingStyle");
}

}  // namespace sim::maps
