#include "sim/maps/toolkits/google_maps.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NSNumber.h"
#include "sim/maps/drawing/map_style.h"

namespace sim::maps {

namespace {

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
    if (!style) return drawing::dayPalette();
    std::vector<drawing::StyleRule> rules;
    for (const GMSMapStyle::Rule& rule : style->rules()) {
        drawing::StyleRule converted{rule.featureType, rule.elementType, {}};
        for (const GMSMapStyle::Styler& styler : rule.stylers)
            converted.stylers.push_back(drawnStyler(styler));
        rules.push_back(std::move(converted));
    }
    return drawing::applyStyle(drawing::dayPalette(), rules);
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
    return {styledPalette(mapStyle().get())};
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
                                              : drawing::dayPalette()};
}

void GMSTilesEntityProvider::addState(foundation::NSMutableDictionary& state) const {
    state.setObject(NSNumber::numberWithBool(highContrast_), "preferHighContrastDrivingStyle");
}

}  // namespace sim::maps
