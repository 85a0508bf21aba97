// Bitmap contexts: drawing into memory with 8-bit RGB samples and 32-bit pixels.
#pragma once

#include <cstddef>

#include "platform/coregraphics/CGContext.h"

namespace coregraphics {

// The longest side, in pixels, of anything drawn into: a bitmap context, an image surface, the
// picture a bitmap is decoded into for drawing (what cairo, the renderer beneath, handles).
// Bitmaps themselves may be larger; what only reads their bytes still works for them.
inline constexpr std::size_t kMaxSurfaceSide = 32767;

}  // namespace coregraphics

// A context drawing into `data` (height rows of bytesPerRow bytes), which stays the caller's;
// with no data the context allocates zeroed memory of its own. Accepted: 8 bits per component,
// an RGB colour space and an alpha layout of PremultipliedLast, PremultipliedFirst,
// NoneSkipLast or NoneSkipFirst, in the default or 32Big byte order (the bytes in the order
// the layout names). None otherwise, for a zero side, for a side above kMaxSurfaceSide pixels (what
// the renderer handles) and for rows shorter than width × 4.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, std::uint32_t bitmapInfo);

void* CGBitmapContextGetData(CGContextRef context);
std::size_t CGBitmapContextGetWidth(CGContextRef context);
std::size_t CGBitmapContextGetHeight(CGContextRef context);
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context);

// A bitmap copy of the context's current pixels, its first row the context's top row; none for
// no context.
CGImageRef CGBitmapContextCreateImage(CGContextRef context);
