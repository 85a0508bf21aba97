// Every rule about how pixels lie in memory, in one place: which bitmap and context layouts
// this stand-in reads, where a layout keeps its alpha and colour samples, premultiplication
// both ways, and the conversions between a layout's bytes and cairo's premultiplied 32-bit
// words (alpha in the top byte, then red, green, blue).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coregraphics/CGColorSpace.h"
#include "platform/coregraphics/CGImage.h"

namespace coregraphics::detail {

// The layout facts the drawing code needs, derived once from a bitmap's description.
struct PixelLayout {
    std::size_t bytesPerPixel = 0;
    std::size_t colourComponents = 0;  // 3, 1 or 0 (alpha only)
    int alphaOffset = -1;              // byte offset of alpha in a pixel, -1 without alpha
    int colourOffset = 0;              // byte offset of the first colour sample
    bool premultiplied = false;
};
PixelLayout layoutOf(CGColorSpaceRef space, CGImageAlphaInfo info);

// The alpha layout a bitmap info names.
inline CGImageAlphaInfo alphaInfoOf(CGBitmapInfo info) {
    return static_cast<CGImageAlphaInfo>(info & kCGBitmapAlphaInfoMask);
}

// Bitmaps (CGImageCreate): 8 bits per component; RGB with 24 bits per pixel and no alpha, or
// 32 bits with any alpha layout; grey with 8 bits (no alpha) or 16 bits (with an alpha
// layout); alpha-only with 8 bits and no colour space. The default or 32Big byte order. Rows at
// least a pixel row long, and `available` bytes enough for all of them.
bool imageLayoutAccepted(std::size_t width, std::size_t height, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         std::size_t available);

// Bitmap contexts (CGBitmapContextCreate): 32-bit RGB pixels, alpha premultiplied or skipped,
// first or last, in the default or 32Big byte order. Sides and rows are checked by the caller.
bool contextLayoutAccepted(CGColorSpaceRef space, CGBitmapInfo bitmapInfo);

// A context layout without alpha: its pixels are always opaque.
inline bool skipsAlpha(CGImageAlphaInfo info) {
    return info == kCGImageAlphaNoneSkipLast || info == kCGImageAlphaNoneSkipFirst;
}

// The premultiplied 8-bit value of a colour sample under an alpha, rounded to nearest.
inline std::uint8_t premultiply(unsigned sample, unsigned alpha) {
    return static_cast<std::uint8_t>((sample * alpha + 127) / 255);
}

// The straight 8-bit value of a premultiplied sample, rounded to nearest; 0 where alpha is 0.
inline std::uint8_t unpremultiply(unsigned sample, unsigned alpha) {
    if (alpha == 0) return 0;
    const unsigned v = (sample * 255 + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// One pixel of a bitmap as cairo's premultiplied 32-bit word: grey spread to RGB, an alpha-only
// pixel as black of that alpha, a pixel without alpha opaque.
std::uint32_t premultipliedPixel(const std::uint8_t* pixel, const PixelLayout& layout);

// A context's 4 bytes of one pixel (a layout contextLayoutAccepted takes) as cairo's word, and
// back. A skipped alpha byte reads as opaque and is written as 255.
// Inline: they run once per pixel of every fill, on each side of cairo.
inline std::uint32_t loadContextPixel(const std::uint8_t* p, CGImageAlphaInfo info) {
    switch (info) {
        case kCGImageAlphaPremultipliedFirst:
            return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        case kCGImageAlphaNoneSkipLast:
            return 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
        case kCGImageAlphaNoneSkipFirst:
            return 0xFF000000u | (p[1] << 16) | (p[2] << 8) | p[3];
        default:
            return (std::uint32_t{p[3]} << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
}

inline void storeContextPixel(std::uint32_t v, std::uint8_t* p, CGImageAlphaInfo info) {
    const auto a = static_cast<std::uint8_t>(v >> 24), r = static_cast<std::uint8_t>(v >> 16),
               g = static_cast<std::uint8_t>(v >> 8), b = static_cast<std::uint8_t>(v);
    switch (info) {
        case kCGImageAlphaPremultipliedFirst:
            p[0] = a, p[1] = r, p[2] = g, p[3] = b;
            break;
        case kCGImageAlphaNoneSkipLast:
            p[0] = r, p[1] = g, p[2] = b, p[3] = 0xFF;
            break;
        case kCGImageAlphaNoneSkipFirst:
            p[0] = 0xFF, p[1] = r, p[2] = g, p[3] = b;
            break;
        default:
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
}

}  // namespace coregraphics::detail
