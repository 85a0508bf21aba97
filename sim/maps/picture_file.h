// A map picture written as a PNG file, the way every part of the simulated device saves one
// (an app's snapshot and screen, the demo's pictures and contact sheet). Kept beside drawing
// rather than in it: drawing answers pictures and bytes and knows nothing of files or of the
// simulated device's error convention.
#pragma once

#include <optional>
#include <string>

#include "sim/maps/drawing/map_picture.h"
#include "sim/result.h"

namespace sim::maps {

// Writes the picture as a PNG file at a host path, or says why it could not.
Status writePng(const drawing::MapPicture& picture, const std::string& hostPath);

// The picture a PNG file at a host path holds; none when it cannot be read or is no PNG.
std::optional<drawing::MapPicture> readPng(const std::string& hostPath);

}  // namespace sim::maps
