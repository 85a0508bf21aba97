// What a bitmap holds, for the stand-ins inside the platform library (drawing, PNG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "platform/coregraphics/detail/PixelLayout.h"
#include "platform/coregraphics/detail/ReferenceCount.h"

struct CGImage {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bitsPerPixel = 0;
    std::size_t bytesPerRow = 0;
    CGImageAlphaInfo alphaInfo = kCGImageAlphaNone;
    CGBitmapInfo bitmapInfo = 0;
    CGColorSpaceRef space = nullptr;  // none for an alpha-only bitmap
    std::vector<std::uint8_t> bytes;  // height rows of bytesPerRow bytes
    coregraphics::detail::ReferenceCount references{1};
};

namespace coregraphics::detail {

// The layout of a bitmap's own bytes.
inline PixelLayout layoutOf(const CGImage& image) {
    return layoutOf(image.space, image.alphaInfo);
}

// A new bitmap that owns `bytes` (moved in); the layout must be one CGImageCreate accepts.
CGImageRef makeImage(std::size_t width, std::size_t height, std::size_t bitsPerPixel,
                     std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                     std::vector<std::uint8_t> bytes);

}  // namespace coregraphics::detail
