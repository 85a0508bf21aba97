#include "sim/maps/toolkits/google_maps.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NSNumber.h"
#include "sim/maps/drawing/map_style.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// The Google Maps SDK's day map, which styles start from: cool grey land, periwinkle water,
// golden highways, blue stations; broad roads.
drawing::MapPalette sdkDayPalette() {
    return {"day",         rgb(0xf1f3f4), rgb(0x8ab4f8), rgb(0xc8e6c9), rgb(0xfbc02d),
            rgb(0xe8a500), rgb(0xffffff), rgb(0xdadce0), rgb(0xffffff), rgb(0xe8eaed),
            rgb(0x9aa0a6), rgb(0x1a73e8), rgb(0xffffff), rgb(0x3c4043)};
}
constexpr drawing::RoadWidths kSdkRoads{3, 5, 8};

// The Google Maps app's driving tiles by day: olive-grey land, orange highways drawn widest of
// all, green stations.
drawing::MapPalette drivingDayPalette() {
    return {"day",         rgb(0xeef0e6), rgb(0x7fb8e0), rgb(0xb9dcb0), rgb(0xff9e40),
            rgb(0xd9731a), rgb(0xfff3c4), rgb(0xd8c98a), rgb(0xffffff), rgb(0xd7d9cf),
            rgb(0x8d9199), rgb(0x34a853), rgb(0xffffff), rgb(0x202124)};
}
constexpr drawing::RoadWidths kDrivingRoads{3.5, 6, 10};

// The stand-in keeps each styler's value as JSON text.
drawing::Styler drawnStyler(const GMSMapStyle::Styler& styler) {
    drawing::Styler result;
    nlohmann::json value = nlohmann::json::parse(styler.value, nullptr, /*allow_exceptions=*/false);
    if (styler.name == "color" && value.is_string())
        result.color = drawing::rgbFromHex(value.get<std::string>());
    if (styler.name == "lightness" && value.is_number()) result.lightness = value.get<double>();
    return result;
}

drawing::MapPalette styledPalette(const GMSMapStyle* style) {
    if (!style) return sdkDayPalette();
    std::vector<drawing::StyleRule> rules;
    for (const GMSMapStyle::Rule& rule : style->rules()) {
        drawing::StyleRule converted{rule.featureType, rule.elementType, {}};
        for (const GMSMapStyle::Styler& styler : rule.stylers)
            converted.stylers.push_back(drawnStyler(styler));
        rules.push_back(std::move(converted));
    }
    return drawing::applyStyle(sdkDayPalette(), rules);
}

}  // namespace

Class GMSMapView::staticClass() {
    static Class cls = registerStandInClass<GMSMapView>("GMSMapView", [](Class c) {
        defineRecordedAction<id>(c, "willMoveToSuperview:");
        defineRecordedGetter<&GMSMapView::style_>(c, "mapStyle");
        defineRecordedSetter<&GMSMapView::style_>(c, "setMapStyle:");
    });
    return cls;
}

objc::Ref<GMSMapStyle> GMSMapView::mapStyle() const {
    return locked(style_);
}

drawing::MapLook GMSMapView::look() const {
    return {styledPalette(mapStyle().get()), kSdkRoads};
}

void GMSMapView::addState(foundation::NSMutableDictionary& state) const {
    if (style_) state.setObject(style_->rulesDescription(), "mapStyle");
}

Class GMSTilesEntityProvider::staticClass() {
    static Class cls =
        registerStandInClass<GMSTilesEntityProvider>("GMSTilesEntityProvider", [](Class c) {
            defineRecordedAction(c, "updateGlobalMapStyle");
            defineRecordedSetter<&GMSTilesEntityProvider::highContrast_>(
                c, "setPreferHighContrastDrivingStyle:");
        });
    return cls;
}

bool GMSTilesEntityProvider::prefersHighContrastDrivingStyle() const {
    return locked(highContrast_);
}

drawing::MapLook GMSTilesEntityProvider::look() const {
    return {prefersHighContrastDrivingStyle() ? drawing::highContrastDrivingPalette()
                                              : drivingDayPalette(),
            kDrivingRoads};
}

void GMSTilesEntityProvider::addState(foundation::NSMutableDictionary& state) const {
    state.setObject(NSNumber::numberWithBool(highContrast_), "preferHighContrastDrivingStyle");
}

}  // namespace sim::maps
