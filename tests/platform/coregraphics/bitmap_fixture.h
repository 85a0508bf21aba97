// Small bitmaps and contexts for drawing tests, checked pixel for pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/CGImage.h"

namespace cgtest {

using Image = CGImagePtr;
using Context = CGContextPtr;

using Pixel = std::array<std::uint8_t, 4>;

// A bitmap of the given layout over `bytes` (rows packed, bitsPerPixel / 8 bytes per pixel).
inline Image makeImage(std::size_t width, std::size_t height, std::vector<std::uint8_t> bytes,
                       CGImageAlphaInfo info = kCGImageAlphaPremultipliedLast,
                       CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB(),
                       std::size_t bitsPerPixel = 32) {
    CGDataProviderPtr provider(
        CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr));
    return Image(CGImageCreate(width, height, 8, bitsPerPixel, width * bitsPerPixel / 8, space,
                               info, provider.get(), nullptr, false, kCGRenderingIntentDefault));
}

// A premultiplied RGBA bitmap in which every pixel is `pixel`.
inline Image uniformImage(std::size_t width, std::size_t height, Pixel pixel) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < width * height; ++i)
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return makeImage(width, height, std::move(bytes));
}

// A premultiplied RGBA context over memory the test owns, all zero at first.
struct Canvas {
    Canvas(std::size_t w, std::size_t h) : width(w), height(h), bytes(w * h * 4) {
        context.reset(
            CGBitmapContextCreate(bytes.data(), w, h, 8, w * 4, CGColorSpaceCreateDeviceRGB(),
                                  kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big));
    }
    // The pixel at column x of memory row y (row 0 is the top).
    Pixel at(std::size_t x, std::size_t y) const {
        const std::uint8_t* p = bytes.data() + (y * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    CGContext* get() const { return context.get(); }
    std::size_t width, height;
    std::vector<std::uint8_t> bytes;
    Context context;
};

}  // namespace cgtest
