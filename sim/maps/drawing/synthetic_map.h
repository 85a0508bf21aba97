// The small synthetic map every stand-in map class draws: land, a lake and a river, parks,
// local streets, arterials and a highway (each a fill inside a stroke), a rail line with
// stations, and label boxes. The layout is fixed; the look given decides the colours, so a day
// and a night picture of one map differ in colour alone.
#pragma once

#include <cstddef>

#include "sim/maps/drawing/map_look.h"
#include "sim/maps/drawing/map_picture.h"

namespace sim::maps::drawing {

inline constexpr std::size_t kSnapshotWidth = 240;
inline constexpr std::size_t kSnapshotHeight = 180;

// Draws the map in the look given at the size given (each side 1...4096), inverted when the
// look says so; an empty picture when the platform's bitmap context cannot be made.
MapPicture drawSyntheticMap(const MapLook& look, std::size_t width = kSnapshotWidth,
                            std::size_t height = kSnapshotHeight);

}  // namespace sim::maps::drawing
