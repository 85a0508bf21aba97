// The small synthetic map every stand-in map class draws: land, a lake and a river, parks,
// local streets, arterials and a highway (each a fill inside a stroke), a rail line with
// stations, and label boxes. The layout is fixed; only the palette changes, so a day and a
// night picture of one map differ in colour alone.
#pragma once

#include <cstddef>

#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/drawing/map_picture.h"

namespace sim::maps {

inline constexpr std::size_t kSnapshotWidth = 240;
inline constexpr std::size_t kSnapshotHeight = 180;

// Draws the map at the size given (each side 1...4096); an empty picture when the platform's
// bitmap context cannot be made.
MapPicture drawSyntheticMap(const MapPalette& palette, std::size_t width = kSnapshotWidth,
                            std::size_t height = kSnapshotHeight);

}  // namespace sim::maps
