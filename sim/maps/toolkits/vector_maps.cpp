/*
 * Draws a map controller's day or night palette according to a flag that callers set through a
 * registered setter. look() reads the flag through nightMode() on each call, so a change shows in
 * the next look without any notification. addState reports the same flag, which lets recorded
 * state be compared with the look drawn.
 */
#include "sim/maps/toolkits/vector_maps.h"

#include "platform/foundation/NSNumber.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// VectorMaps' day map: mint land, grey-blue water, ochre highways drawn very wide, pine-green
// labels.
constexpr drawing::MapColours kDay{
    .land = rgb(0xeef3ea),
    .blocks = rgb(0xe3eadf),
    .water = rgb(0xa9cfe0),
    .park = rgb(0xc3e3b5),
    .highwayFill = rgb(0xe9b85c),
    .highwayStroke = rgb(0xb98b35),
    .arterialFill = rgb(0xffffff),
    .arterialStroke = rgb(0xb9c2b4),
    .localFill = rgb(0xfbfdf9),
    .localStroke = rgb(0xcfd7cb),
    .transitLine = rgb(0x6f8a7a),
    .stationIcon = rgb(0x2f6f8f),
    .poiIcon = rgb(0x3f8f6a),
    .roadText = rgb(0x27433a),
    .highwayText = rgb(0x6e4d12),
    .waterText = rgb(0x3b7390),
    .parkText = rgb(0x2f6b3a),
    .poiText = rgb(0x27433a),
    .localityText = rgb(0x17302a),
    .labelHalo = rgb(0xffffff),
};

// Its night mode: moss-black land, dark slate water, bronze highways, pale green labels.
constexpr drawing::MapColours kNight{
    .land = rgb(0x232820),
    .blocks = rgb(0x2b3128),
    .water = rgb(0x1a2e3a),
    .park = rgb(0x2a3d24),
    .highwayFill = rgb(0x9c7a3c),
    .highwayStroke = rgb(0x3d301a),
    .arterialFill = rgb(0x4e5648),
    .arterialStroke = rgb(0x1b1f19),
    .localFill = rgb(0x3b4236),
    .localStroke = rgb(0x1d211b),
    .transitLine = rgb(0x6f8a7a),
    .stationIcon = rgb(0x5fa8c8),
    .poiIcon = rgb(0x6fbf8f),
    .roadText = rgb(0xb7c7b0),
    .highwayText = rgb(0xe3c27e),
    .waterText = rgb(0x6d9ab0),
    .parkText = rgb(0x8fc27f),
    .poiText = rgb(0xd8e6d2),
    .localityText = rgb(0xeef6ea),
    .labelHalo = rgb(0x161a14),
};
// Used for day and night alike; the last width is more than twice the middle one, 9 against 4.
constexpr drawing::RoadWidths kOwnRoads{2.5, 4, 9};

}  // namespace

Class AZVectorMapViewController::staticClass() {
    static Class cls =
        registerStandInClass<AZVectorMapViewController>("AZVectorMapViewController", [](Class c) {
            // This action is bound by name alone, with no field behind it, so it has no part in
            // choosing the look.
            defineRecordedAction(c, "viewDidLoad");
            // Just the setter is bound to the field here; the C++ side reads the flag through
            // nightMode().
            defineRecordedSetter<&AZVectorMapViewController::nightMode_>(c, "setNightMode:");
        });
    return cls;
}

bool AZVectorMapViewController::nightMode() const {
    return locked(nightMode_);
}

drawing::MapLook AZVectorMapViewController::look() const {
    // The flag starts as false, so a controller whose setter was not called draws the day map.
    return nightMode() ? drawing::makeLook("night", kNight, kOwnRoads)
                       : drawing::makeLook("day", kDay, kOwnRoads);
}

void AZVectorMapViewController::addState(foundation::NSMutableDictionary& state) const {
    // The dictionary holds objects, so the flag is boxed. A bool has no unset state, so the entry
    // is written unconditionally and a default controller reports false.
    state.setObject(NSNumber::numberWithBool(nightMode_), "nightMode");
}

}  // namespace sim::maps
