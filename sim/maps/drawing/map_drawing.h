// A scene drawn in a look: the picture a map shows. Layers go down in the order a map draws
// them (land, blocks, parks, local streets, water, arterials, the highway, the rail line,
// icons, labels), each part in its element's colour, visibility and weight; an inverted look
// inverts the whole picture, labels included, as a "colorInvert" layer filter does.
#pragma once

#include "sim/maps/drawing/map_look.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/drawing/map_scene.h"

namespace sim::maps::drawing {

// The size, in points, of the map in a single map's snapshot and on the demo's sheet.
inline constexpr double kSnapshotWidth = 240;
inline constexpr double kSnapshotHeight = 180;

// The picture is the scene's size in pixels; empty for an empty scene or when cairo refuses.
MapPicture drawMap(const MapScene& scene, const MapLook& look);

}  // namespace sim::maps::drawing
