// A look of the map: what a map toolkit decided from its own state, and all that drawing needs
// to know of it. Its style holds, for every leaf feature type of the scene and every leaf
// element type, the colour, visibility and weight the element is drawn with, so a style
// document's rules change exactly the parts they select (see google_style.h).
#pragma once

#include <array>
#include <string>

#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/drawing/scene_kinds.h"

namespace sim::maps::drawing {

enum class Visibility {
    On,
    Off,
    // Lines lose their outlines and are drawn half as wide; labels lose their text and keep
    // their icons; areas stay as they are.
    Simplified,
};

struct ElementStyle {
    Rgb colour;
    Visibility visibility = Visibility::On;
    // Points: a line's width (geometry.fill) or an outline's width on each side
    // (geometry.stroke; 0 draws none). Labels and icons have none.
    double weight = 0;
    bool operator==(const ElementStyle&) const = default;
};

struct SceneStyle {
    std::array<std::array<ElementStyle, kElementCount>, kFeatureCount> elements{};

    ElementStyle& at(Feature f, Element e) { return elements[index(f)][index(e)]; }
    const ElementStyle& at(Feature f, Element e) const { return elements[index(f)][index(e)]; }
    bool operator==(const SceneStyle&) const = default;
};

// The style a toolkit's named colours and road widths give.
SceneStyle sceneStyle(const MapColours& colours, const RoadWidths& roads = {});

struct MapLook {
    // What `apps --json`, the console and the log call it: "day", "night", "styled",
    // "high-contrast driving" (an inverted look is called "inverted" there).
    std::string name;
    SceneStyle style;
    bool inverted = false;  // a "colorInvert" layer filter applies to the drawn map
    // Two looks that compare equal draw the same picture.
    bool operator==(const MapLook&) const = default;
};

inline MapLook makeLook(std::string name, const MapColours& colours, const RoadWidths& roads = {},
                        bool inverted = false) {
    return {std::move(name), sceneStyle(colours, roads), inverted};
}

}  // namespace sim::maps::drawing
