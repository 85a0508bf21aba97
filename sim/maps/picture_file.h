// A map picture written as a PNG file, the way every part of the simulated device saves one
// (an app's snapshot and screen, the demo's pictures and contact sheet). Kept beside drawing
// rather than in it: drawing answers pictures and bytes and knows nothing of files or of the
// simulated device's error convention.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/maps/drawing/map_picture.h"
#include "sim/result.h"

namespace sim::maps {

// Writes the picture as a PNG file at a host path, or says why it could not. The PNG is
// written for speed (drawing::encodePngQuickly): a screen or a demo's picture is saved while
// someone waits for it.
Status writePng(const drawing::MapPicture& picture, const std::string& hostPath);

// Writes PNG bytes made already as a file at a host path, as writePng does.
Status writePngBytes(const std::vector<std::uint8_t>& png, const std::string& hostPath);

// The picture a PNG file at a host path holds; none when it cannot be read or is no PNG.
std::optional<drawing::MapPicture> readPng(const std::string& hostPath);

}  // namespace sim::maps
