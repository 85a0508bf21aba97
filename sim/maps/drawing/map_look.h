// A look of the synthetic map: what a map toolkit decided from its own state, and all that
// drawing needs to know of it.
#pragma once

#include "sim/maps/drawing/map_palette.h"

namespace sim::maps::drawing {

struct MapLook {
    MapPalette palette;
    bool inverted = false;  // a "colorInvert" layer filter applies to the drawn map
};

}  // namespace sim::maps::drawing
