// A bitmap made into cairo's premultiplied 32-bit pixels, whole or shrunk by area averaging so
// that every destination pixel is the mean of its footprint.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coregraphics/detail/Cairo.h"
#include "platform/coregraphics/detail/ImageData.h"

namespace coregraphics::detail {

// The bitmap as a cairo ARGB32 surface (premultiplied, grey spread to RGB, an alpha-only
// bitmap as black of that alpha); none when cairo refuses the size.
Surface decodeToSurface(const CGImage& image);

// A new surface of outWidth × outHeight whose pixels are the area averages of the bitmap's
// (premultiplied components, rounded to nearest), read from its own bytes: the bitmap may be
// larger than a surface. Both out sides are at least 1 and at most kMaxSurfaceSide.
Surface areaAverage(const CGImage& image, long outWidth, long outHeight);

}  // namespace coregraphics::detail
