/*
 * Chooses how a map object is drawn from the settings found on the object itself. lookOf tests it
 * against known map classes one by one, and the first match decides. The setting read from that
 * class, such as a style, a night flag or a list of filter names, picks the palette, with the day
 * palette as the fallback. An object that matches no class gets no look.
 */
#include "sim/maps/drawing/map_appearance.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "sim/maps/app_map_classes.h"
#include "sim/maps/drawing/map_style.h"
#include "sim/maps/gms_map_style.h"
#include "sim/maps/gms_map_view.h"
#include "sim/maps/hsi_map_view.h"
#include "sim/maps/mgl_map_view.h"
#include "sim/maps/night_mode_map_view.h"
#include "sim/maps/ta_citymaps_map_view.h"

namespace sim::maps {

namespace {

// The stand-in keeps each styler's value as JSON text.
Styler stylerOf(const GMSMapStyle::Styler& styler) {
    Styler result;
    // Text that is not JSON gives a discarded value, which is neither a string nor a number, so
    // the styler keeps its defaults.
    nlohmann::json value = nlohmann::json::parse(styler.value, nullptr, /*allow_exceptions=*/false);
    if (styler.name == "color" && value.is_string())
        result.color = rgbFromHex(value.get<std::string>());
    if (styler.name == "lightness" && value.is_number()) result.lightness = value.get<double>();
    return result;
}

MapPalette styledPalette(const GMSMapStyle* style) {
    if (!style) return dayPalette();
    std::vector<StyleRule> rules;
    for (const GMSMapStyle::Rule& rule : style->rules()) {
        StyleRule converted{rule.featureType, rule.elementType, {}};
        // Each source styler adds one converted styler, even where neither a colour nor a
        // lightness was read.
        for (const GMSMapStyle::Styler& styler : rule.stylers)
            converted.stylers.push_back(stylerOf(styler));
        rules.push_back(std::move(converted));
    }
    return applyStyle(dayPalette(), rules);
}

// "mapbox://styles/mapbox/dark-v9" names a dark style; so does any style whose name begins
// with "dark".
bool isDarkStyle(const NSURL* url) {
    if (!url) return false;
    const std::string& text = url->absoluteString();
    // Without a slash the whole text is the name. Only its beginning is compared, case included,
    // so "light-dark" is not dark.
    std::size_t slash = text.find_last_of('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    return name.starts_with("dark");
}

MapPalette dayOrNight(bool night) {
    return night ? nightPalette() : dayPalette();
}

}  // namespace

std::optional<MapLook> lookOf(const objc::Object* object) {
    // dynamic_cast, not objc::cast: asking a class for its runtime class registers it, and an
    // app must not gain map classes it does not carry by being drawn.
    auto* any = const_cast<objc::Object*>(object);
    // A null object falls through every cast to the empty result, because dynamic_cast of a null
    // pointer is null.
    if (auto* map = dynamic_cast<GMSMapView*>(any))
        return MapLook{styledPalette(map->mapStyle().get())};
    if (auto* map = dynamic_cast<NightModeMapView*>(any))
        return MapLook{dayOrNight(map->showsNightMode())};
    if (auto* map = dynamic_cast<MGLMapView*>(any))
        return MapLook{dayOrNight(isDarkStyle(map->styleURL().get()))};
    if (auto* map = dynamic_cast<HSIMapView*>(any)) {
        objc::Ref<NSString> scheme = map->mapScheme();
        // A missing scheme means day; ".night" may stand anywhere in the name.
        return MapLook{dayOrNight(scheme && scheme->utf8().find(".night") != std::string::npos)};
    }
    if (auto* map = dynamic_cast<TACitymapsMapView*>(any)) {
        std::vector<std::string> filters = map->layerFilterNames();
        // Only a filter named exactly "colorInvert" counts; the palette stays the day one and the
        // look carries the inversion as a flag.
        bool inverted = std::find(filters.begin(), filters.end(), "colorInvert") != filters.end();
        return MapLook{dayPalette(), inverted};
    }
    if (auto* controller = dynamic_cast<AZVectorMapViewController*>(any))
        return MapLook{dayOrNight(controller->nightMode())};
    if (auto* provider = dynamic_cast<GMSTilesEntityProvider*>(any)) {
        return MapLook{provider->prefersHighContrastDrivingStyle() ? highContrastDrivingPalette()
                                                                   : dayPalette()};
    }
    return std::nullopt;
}

}  // namespace sim::maps
