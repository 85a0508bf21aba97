// Bitmaps: immutable pixels with 8-bit samples, in RGB or grey, with any of the eight alpha
// layouts. A bitmap is reference counted; CGImageRelease gives up one reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coregraphics/CGColorSpace.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/coregraphics/CGOwned.h"

enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

using CGBitmapInfo = std::uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 3 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;

enum CGColorRenderingIntent : int { kCGRenderingIntentDefault = 0 };

struct CGImage;
using CGImageRef = CGImage*;

// Where a bitmap's bytes come from. This stand-in copies the bytes when it is made and calls
// the release callback at once, since it no longer needs the caller's memory.
struct CGDataProvider;
using CGDataProviderRef = CGDataProvider*;
using CGDataProviderReleaseDataCallback = void (*)(void* info, const void* data, std::size_t size);
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
void CGDataProviderRelease(CGDataProviderRef provider);
using CGDataProviderPtr = CGOwned<CGDataProvider, CGDataProviderRelease>;

// A bitmap over the provider's bytes, or none when the layout is not one this stand-in reads:
// 8 bits per component; RGB with 24 bits per pixel and no alpha, or 32 bits with any alpha
// layout; grey with 8 bits (no alpha) or 16 bits (with an alpha layout); alpha-only with 8 bits
// and no colour space. Byte orders other than the default or 32Big are refused, and so are rows
// shorter than a pixel row or a provider too short for the rows.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent intent);

CGImageRef CGImageRetain(CGImageRef image);
// Does nothing for none.
void CGImageRelease(CGImageRef image);
using CGImagePtr = CGOwned<CGImage, CGImageRelease>;

// Each answers 0 (or none) for none.
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);
std::size_t CGImageGetBitsPerComponent(CGImageRef image);
std::size_t CGImageGetBitsPerPixel(CGImageRef image);
std::size_t CGImageGetBytesPerRow(CGImageRef image);
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);

// A copy of the bitmap in which every pixel whose colour samples all lie within their ranges
// (`components` holds a minimum and a maximum per colour component, ends included, compared
// with the raw samples) is fully transparent; the other pixels keep their colour and alpha.
// The copy is RGB or grey as the source, with premultiplied alpha last. Grey reads only the
// first pair. None for none and for an alpha-only bitmap, which has no colour to compare.
CGImageRef CGImageCreateWithMaskingColors(CGImageRef image, const CGFloat components[]);
