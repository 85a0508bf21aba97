// A look of the synthetic map: what a map toolkit decided from its own state, and all that
// drawing needs to know of it.
#pragma once

#include "sim/maps/drawing/map_palette.h"

namespace sim::maps::drawing {

// How wide each kind of road is drawn, in pixels, not counting its stroke (one pixel each
// side).
struct RoadWidths {
    double local = 2.5;
    double arterial = 4.5;
    double highway = 7;
};

struct MapLook {
    MapPalette palette;
    RoadWidths roads = {};
    bool inverted = false;  // a "colorInvert" layer filter applies to the drawn map
};

}  // namespace sim::maps::drawing
