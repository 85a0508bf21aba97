// What a bitmap holds, for the stand-ins inside the platform library (drawing, PNG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/coregraphics/CGImage.h"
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

// The layout facts the drawing code needs, derived once from a bitmap's description.
struct PixelLayout {
    std::size_t bytesPerPixel = 0;
    std::size_t colourComponents = 0;  // 3, 1 or 0 (alpha only)
    int alphaOffset = -1;              // byte offset of alpha in a pixel, -1 without alpha
    int colourOffset = 0;              // byte offset of the first colour sample
    bool premultiplied = false;
};
PixelLayout layoutOf(const CGImage& image);

// A new bitmap that owns `bytes` (moved in); the layout must be one CGImageCreate accepts.
CGImageRef makeImage(std::size_t width, std::size_t height, std::size_t bitsPerPixel,
                     std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                     std::vector<std::uint8_t> bytes);

// Owns one reference to a bitmap; for the platform's own code.
class ImageHandle {
  public:
    ImageHandle() = default;
    explicit ImageHandle(CGImageRef image) : image_(image) {}
    ImageHandle(const ImageHandle&) = delete;
    ImageHandle& operator=(const ImageHandle&) = delete;
    ImageHandle(ImageHandle&& other) noexcept : image_(other.release()) {}
    ImageHandle& operator=(ImageHandle&& other) noexcept {
        if (this != &other) {
            CGImageRelease(image_);
            image_ = other.release();
        }
        return *this;
    }
    ~ImageHandle() { CGImageRelease(image_); }
    CGImageRef get() const noexcept { return image_; }
    CGImageRef release() noexcept {
        CGImageRef image = image_;
        image_ = nullptr;
        return image;
    }
    explicit operator bool() const noexcept { return image_ != nullptr; }

  private:
    CGImageRef image_ = nullptr;
};

}  // namespace coregraphics::detail
