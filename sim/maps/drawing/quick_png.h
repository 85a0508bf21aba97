// A map picture as PNG bytes written for speed: a phone screen that a console or a screenshot
// asks for while a person waits. zlib's fastest level and no row filter make a 390x844 screen
// in about a sixth of the time of the platform's own encoding (level 6, filters chosen per
// row) for about the same bytes, since a screen is mostly runs of one colour. The bytes hold
// the header, the pixels and the end, nothing more, so equal pictures give equal bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/maps/drawing/map_picture.h"

namespace sim::maps::drawing {

// The picture as an 8-bit RGB PNG (its pixels are opaque); none for an empty picture or when
// libpng fails.
std::optional<std::vector<std::uint8_t>> encodePngQuickly(const MapPicture& picture);

}  // namespace sim::maps::drawing
