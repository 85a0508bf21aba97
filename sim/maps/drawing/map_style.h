// What a Google Maps style declaration does to the synthetic map: its rules, in order, set or
// lighten the colours of the features they select. A rule selects by feature type ("all",
// "road", "road.highway"...: a type selects itself and every type below it) and element type
// ("all", "geometry", "geometry.fill", "labels.text.stroke"...: likewise). Stylers this map
// has no use for ("visibility", "weight"...) are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/maps/drawing/map_palette.h"

namespace sim::maps::drawing {

struct Styler {
    std::optional<Rgb> color;
    std::optional<double> lightness;  // -100 (black) ... 100 (white)
};

struct StyleRule {
    std::string featureType = "all";
    std::string elementType = "all";
    std::vector<Styler> stylers;
};

// The palette with every rule applied in order; named "styled".
MapPalette applyStyle(MapPalette palette, const std::vector<StyleRule>& rules);

}  // namespace sim::maps::drawing
