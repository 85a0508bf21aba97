// Pixel conversions between bitmaps and cairo's premultiplied 32-bit pixels, and the area
// averaging that shrinks a picture so every destination pixel is the mean of its footprint.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coregraphics/detail/Cairo.h"
#include "platform/coregraphics/detail/ImageData.h"

namespace coregraphics::detail {

// The bitmap as a cairo ARGB32 surface (premultiplied, grey spread to RGB, an alpha-only
// bitmap as black of that alpha); none when cairo refuses the size.
Surface decodeToSurface(const CGImage& image);

// A new surface of outWidth × outHeight whose pixels are the area averages of `source`
// (premultiplied components, rounded to nearest). Both out sides are at least 1.
Surface areaAverage(cairo_surface_t* source, long outWidth, long outHeight);

// The premultiplied 8-bit value of a colour sample under an alpha, rounded to nearest.
inline std::uint8_t premultiply(unsigned sample, unsigned alpha) {
    return static_cast<std::uint8_t>((sample * alpha + 127) / 255);
}

// One pixel of a bitmap as cairo's premultiplied 32-bit word.
std::uint32_t premultipliedPixel(const std::uint8_t* pixel, const PixelLayout& layout);

}  // namespace coregraphics::detail
