// What a bitmap context holds, for the stand-ins inside the platform library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/detail/Cairo.h"
#include "platform/coregraphics/detail/ReferenceCount.h"

namespace coregraphics::detail {

struct FillColour {
    double red = 0, green = 0, blue = 0, alpha = 1;  // opaque black, as a new context has
};

// The drawing state that CGContextSaveGState saves. cairo's own state (transform, clip) is
// saved alongside it with cairo_save.
struct GraphicsState {
    FillColour fill;
    CGBlendMode blendMode = kCGBlendModeNormal;
    SharedSurface mask;       // device-space coverage of CGContextClipToMask; none = everywhere
    bool clipped = false;     // a clip was set: no painting may bypass cairo
    bool degenerate = false;  // a transform without inverse was set: nothing paints
};

}  // namespace coregraphics::detail

struct CGContext {
    coregraphics::detail::ReferenceCount references{1};
    std::uint8_t* data = nullptr;  // the caller's memory, or ownMemory's
    std::vector<std::uint8_t> ownMemory;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bytesPerRow = 0;
    CGImageAlphaInfo alphaInfo = kCGImageAlphaPremultipliedLast;
    CGBitmapInfo bitmapInfo = 0;
    CGColorSpaceRef space = nullptr;
    // cairo paints into this copy of the pixels, which each painting operation loads from and
    // stores back to `data`, so the caller's memory always holds the picture. Its memory is
    // never read before a load fills it, so it is not cleared: a large context that is only
    // copied into (the pixel-for-pixel draw) costs no pass over it.
    std::unique_ptr<unsigned char[]> shadowMemory;
    coregraphics::detail::Surface shadow;
    coregraphics::detail::Cairo cairo;
    coregraphics::detail::GraphicsState state;
    std::vector<coregraphics::detail::GraphicsState> saved;
};
