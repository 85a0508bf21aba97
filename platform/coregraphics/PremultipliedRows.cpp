/*
 * Serves a bitmap row by row, with the constructor choosing once between pointing into the
 * bitmap's own bytes and converting each row into a single reused buffer.
 */
#include "platform/coregraphics/PremultipliedRows.h"

#include "platform/coregraphics/detail/ImageData.h"

namespace coregraphics {

using detail::layoutOf;
using detail::PixelLayout;
using detail::premultipliedPixel;

PremultipliedRows::PremultipliedRows(CGImageRef image)
    : image_(CGImageRetain(image)),
      width_(CGImageGetWidth(image)),
      height_(CGImageGetHeight(image)) {
    if (!image_) return;
    // A skipped fourth byte does not qualify: it may hold anything, while the row must show 255
    // there, so that layout is converted.
    inPlace_ = image_->bitsPerPixel == 32 &&
               CGColorSpaceGetNumberOfComponents(image_->space) == 3 &&
               image_->alphaInfo == kCGImageAlphaPremultipliedLast;
    if (!inPlace_) converted_.resize(width_ * 4);
}

const std::uint8_t* PremultipliedRows::row(std::size_t y) {
    const std::uint8_t* in = image_->bytes.data() + y * image_->bytesPerRow;
    if (inPlace_) return in;
    const PixelLayout layout = layoutOf(*image_);
    std::uint8_t* out = converted_.data();
    for (std::size_t x = 0; x < width_; ++x, in += layout.bytesPerPixel, out += 4) {
        const std::uint32_t word = premultipliedPixel(in, layout);
        // The word carries alpha on top, so 0x80402010 is written as the bytes 40 20 10 80.
        out[0] = static_cast<std::uint8_t>(word >> 16),
        out[1] = static_cast<std::uint8_t>(word >> 8);
        out[2] = static_cast<std::uint8_t>(word), out[3] = static_cast<std::uint8_t>(word >> 24);
    }
    return converted_.data();
}

}  // namespace coregraphics
