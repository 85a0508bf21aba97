// Labels for a generated scene: every named feature's name, rendered once at the scene's scale
// and placed, in order of importance, where it overlaps no label or icon placed before it and
// lies inside the map. A name that finds no such place is left out, as maps do.
#pragma once

#include "sim/maps/drawing/map_scene.h"

namespace sim::maps::drawing {

void placeLabels(MapScene& scene);

// The halo around a label's text, in points.
inline constexpr double kLabelHalo = 1.5;
// A point of interest's or station's icon: its side, in points.
inline constexpr double kIconSize = 8;

}  // namespace sim::maps::drawing
