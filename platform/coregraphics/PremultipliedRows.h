// A bitmap's pixels read straight from its own bytes, one row at a time, as premultiplied RGBA
// (red, green, blue, alpha, 8 bits each: the bytes a kCGImageAlphaPremultipliedLast |
// kCGBitmapByteOrder32Big context holds after a copy-mode draw of the bitmap). No surface is
// made, so every bitmap CGImageCreate accepts can be read, whatever its size, and a bitmap
// already in that layout is read where it lies, without a copy.
//
// This is the stand-in's own interface, not the device's: the device reads a bitmap's bytes
// through its data provider. The analysis operations that look at every pixel use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/coregraphics/CGImage.h"

namespace coregraphics {

class PremultipliedRows {
  public:
    // Holds a reference to the bitmap while it lives; none reads as no rows.
    explicit PremultipliedRows(CGImageRef image);

    std::size_t width() const noexcept { return width_; }
    std::size_t height() const noexcept { return height_; }
    // Row y (0 is the first row, the top), width × 4 bytes; valid until the next call or the
    // reader's end. Grey is spread to red, green and blue; an alpha-only bitmap reads as black.
    const std::uint8_t* row(std::size_t y);

  private:
    CGImagePtr image_;
    std::size_t width_ = 0, height_ = 0;
    bool inPlace_ = false;  // the bitmap's bytes are already premultiplied RGBA
    std::vector<std::uint8_t> converted_;
};

}  // namespace coregraphics
