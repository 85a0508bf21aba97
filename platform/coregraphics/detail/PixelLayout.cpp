/*
 * Decides which bitmap and context descriptions can be read, and turns a description into the byte
 * offsets that premultipliedPixel reads by. Image acceptance and layoutOf take the pixel size from
 * the same table, so the size checked is also the step between pixels. layoutOf refuses nothing:
 * an unsupported pair gets zero bytes per pixel, so acceptance has to come first.
 */
#include "platform/coregraphics/detail/PixelLayout.h"

#include <limits>

namespace coregraphics::detail {
namespace {

// The bits per pixel a bitmap layout needs, or 0 when this stand-in does not read it.
std::size_t expectedBitsPerPixel(CGColorSpaceRef space, CGImageAlphaInfo info) {
    // The alpha field is cut from a wider integer and can hold numbers past the last enumerator;
    // without this test they would pass below as layouts with alpha.
    if (info > kCGImageAlphaOnly) return 0;
    if (info == kCGImageAlphaOnly) return space ? 0 : 8;
    switch (CGColorSpaceGetModel(space)) {
        case kCGColorSpaceModelRGB:
            return info == kCGImageAlphaNone ? 24 : 32;
        case kCGColorSpaceModelMonochrome:
            return info == kCGImageAlphaNone ? 8 : 16;
        default:
            return 0;
    }
}

bool byteOrderAccepted(CGBitmapInfo bitmapInfo) {
    const CGBitmapInfo order = bitmapInfo & kCGBitmapByteOrderMask;
    return order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big;
}

}  // namespace

PixelLayout layoutOf(CGColorSpaceRef space, CGImageAlphaInfo info) {
    PixelLayout layout;
    layout.colourComponents = CGColorSpaceGetNumberOfComponents(space);
    layout.bytesPerPixel = expectedBitsPerPixel(space, info) / 8;
    switch (info) {
        case kCGImageAlphaPremultipliedLast:
        case kCGImageAlphaLast:
            // Alpha follows the colour samples: byte 3 for RGB, byte 1 for grey.
            layout.alphaOffset = static_cast<int>(layout.colourComponents);
            break;
        case kCGImageAlphaPremultipliedFirst:
        case kCGImageAlphaFirst:
            layout.alphaOffset = 0;
            layout.colourOffset = 1;
            break;
        case kCGImageAlphaNoneSkipFirst:
            layout.colourOffset = 1;
            break;
        case kCGImageAlphaOnly:
            layout.alphaOffset = 0;
            break;
        // No alpha and skipped-last keep the defaults: colour starts at byte 0, and a trailing
        // skipped byte is passed over by the pixel step.
        default:
            break;
    }
    layout.premultiplied =
        info == kCGImageAlphaPremultipliedLast || info == kCGImageAlphaPremultipliedFirst;
    return layout;
}

bool imageLayoutAccepted(std::size_t width, std::size_t height, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         std::size_t available) {
    if (!byteOrderAccepted(bitmapInfo)) return false;
    const std::size_t bits = expectedBitsPerPixel(space, alphaInfoOf(bitmapInfo));
    if (bits == 0 || bits != bitsPerPixel) return false;
    constexpr std::size_t limit = std::numeric_limits<std::size_t>::max();
    // Dividing the limit first keeps width times pixel size from wrapping round to a small number
    // that would pass the row check.
    if (width > limit / (bits / 8)) return false;
    if (bytesPerRow < width * (bits / 8)) return false;
    // A height of zero skips the division and then needs no bytes at all. Otherwise the last row
    // counts in full, padding included: two rows of 48 bytes need 96, even if their pixels fill
    // only 40 each.
    if (height != 0 && bytesPerRow > limit / height) return false;
    return bytesPerRow * height <= available;
}

bool contextLayoutAccepted(CGColorSpaceRef space, CGBitmapInfo bitmapInfo) {
    if (CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB) return false;
    const CGImageAlphaInfo info = alphaInfoOf(bitmapInfo);
    const bool alphaAccepted = info == kCGImageAlphaPremultipliedLast ||
                               info == kCGImageAlphaPremultipliedFirst || skipsAlpha(info);
    return alphaAccepted && byteOrderAccepted(bitmapInfo);
}

std::uint32_t premultipliedPixel(const std::uint8_t* in, const PixelLayout& layout) {
    const unsigned a = layout.alphaOffset >= 0 ? in[layout.alphaOffset] : 255u;
    unsigned r = 0, g = 0, b = 0;
    const std::uint8_t* colour = in + layout.colourOffset;
    if (layout.colourComponents == 3) {
        r = colour[0], g = colour[1], b = colour[2];
    } else if (layout.colourComponents == 1) {
        r = g = b = colour[0];
    }
    // At alpha 128 a straight 200 becomes (200 * 128 + 127) / 255 = 100. Alpha 255 would leave
    // each sample unchanged, so it is skipped.
    if (!layout.premultiplied && a != 255)
        r = premultiply(r, a), g = premultiply(g, a), b = premultiply(b, a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace coregraphics::detail
