/*
 * Recolours a palette by a list of style rules. A table ties palette members to feature and
 * element names; applyStyle tests each rule against each slot and writes through the slot's member
 * pointer into its own copy of the palette. Slots no rule selects keep their colour, and a later
 * rule works on what earlier ones left.
 */
#include "sim/maps/drawing/map_style.h"

#include <algorithm>

namespace sim::maps::drawing {

namespace {

// Where each colour of the palette sits in the style's feature and element hierarchy.
struct Slot {
    std::string_view feature;
    std::string_view element;
    Rgb MapPalette::*colour;
};

// One rule can reach several slots: feature "road" with element "geometry" matches the six road
// entries, "road.highway" with "geometry.stroke" just one.
constexpr Slot kSlots[] = {
    {"landscape", "geometry.fill", &MapPalette::land},
    {"water", "geometry.fill", &MapPalette::water},
    {"poi.park", "geometry.fill", &MapPalette::park},
    {"road.highway", "geometry.fill", &MapPalette::highwayFill},
    {"road.highway", "geometry.stroke", &MapPalette::highwayStroke},
    {"road.arterial", "geometry.fill", &MapPalette::arterialFill},
    {"road.arterial", "geometry.stroke", &MapPalette::arterialStroke},
    {"road.local", "geometry.fill", &MapPalette::localFill},
    {"road.local", "geometry.stroke", &MapPalette::localStroke},
    {"transit.line", "geometry.fill", &MapPalette::transit},
    {"transit.station", "geometry.fill", &MapPalette::station},
    {"administrative.locality", "labels.text.stroke", &MapPalette::labelBox},
    {"administrative.locality", "labels.text.fill", &MapPalette::labelText},
};

// "all" selects everything; a name selects itself and the names below it ("road" ->
// "road.highway"), never a name that merely begins alike ("road" -/-> "roadside").
bool selects(std::string_view rule, std::string_view name) {
    if (rule == "all" || rule == name) return true;
    return name.size() > rule.size() && name.starts_with(rule) && name[rule.size()] == '.';
}

Rgb lighten(const Rgb& c, double lightness) {
    double amount = std::clamp(lightness, -100.0, 100.0) / 100;
    auto one = [&](double v) { return amount < 0 ? v * (1 + amount) : v + (1 - v) * amount; };
    return {one(c.red), one(c.green), one(c.blue)};
}

}  // namespace

MapPalette applyStyle(MapPalette palette, const std::vector<StyleRule>& rules) {
    palette.name = "styled";
    for (const StyleRule& rule : rules) {
        for (const Slot& slot : kSlots) {
            if (!selects(rule.featureType, slot.feature) ||
                !selects(rule.elementType, slot.element))
                continue;
            Rgb& colour = palette.*slot.colour;
            for (const Styler& styler : rule.stylers) {
                // Colour goes before lightness, so a styler with both lightens its own new colour.
                // Lightness accumulates: two stylers of 50 take 0 to 0.5, then 0.75.
                if (styler.color) colour = *styler.color;
                if (styler.lightness) colour = lighten(colour, *styler.lightness);
            }
        }
    }
    return palette;
}

}  // namespace sim::maps::drawing
