/*
 * Builds bitmaps from caller-supplied bytes, answers queries about them and derives colour-masked
 * copies. Bytes go from the caller into a provider, and CGImageCreate checks the described layout
 * against them before copying the rows it needs into the image. Image and provider therefore share
 * no memory, and the provider can be released as soon as the image exists. Both ways of making an
 * image end in makeImage, which trusts its arguments.
 */
#include "platform/coregraphics/CGImage.h"

#include <algorithm>
#include <cstring>

#include "platform/coregraphics/detail/ImageData.h"

struct CGDataProvider {
    std::vector<std::uint8_t> bytes;
};

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
    auto* provider = new CGDataProvider;
    if (data && size) {
        const auto* first = static_cast<const std::uint8_t*>(data);
        provider->bytes.assign(first, first + size);
    }
    // Must follow the copy, since the callback may free the memory. It runs even when data is null
    // or size is 0, so the caller's cleanup happens in every case.
    if (releaseData) releaseData(info, data, size);
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider) {
    delete provider;
}

namespace coregraphics::detail {

// Checks nothing: the caller must pass a layout that matches the bytes. The vector is moved in, so
// the pixels are not copied again.
CGImageRef makeImage(std::size_t width, std::size_t height, std::size_t bitsPerPixel,
                     std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                     std::vector<std::uint8_t> bytes) {
    auto* image = new CGImage;
    image->width = width;
    image->height = height;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerRow = bytesPerRow;
    image->alphaInfo = alphaInfoOf(bitmapInfo);
    image->bitmapInfo = bitmapInfo;
    image->space = space;
    image->bytes = std::move(bytes);
    return image;
}

}  // namespace coregraphics::detail

using coregraphics::detail::layoutOf;
using coregraphics::detail::makeImage;
using coregraphics::detail::premultiply;

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat*, bool,
                         CGColorRenderingIntent) {
    if (!provider || bitsPerComponent != 8) return nullptr;
    // Has to pass before the copy below, which reads bytesPerRow * height bytes from the provider.
    // Surplus bytes are dropped: 10 rows of 40 take 400 bytes out of 1000.
    if (!coregraphics::detail::imageLayoutAccepted(width, height, bitsPerPixel, bytesPerRow, space,
                                                   bitmapInfo, provider->bytes.size()))
        return nullptr;
    std::vector<std::uint8_t> bytes(provider->bytes.begin(),
                                    provider->bytes.begin() + bytesPerRow * height);
    return makeImage(width, height, bitsPerPixel, bytesPerRow, space, bitmapInfo, std::move(bytes));
}

CGImageRef CGImageRetain(CGImageRef image) {
    return coregraphics::detail::retainReference(image);
}

void CGImageRelease(CGImageRef image) {
    coregraphics::detail::releaseReference(image);
}

std::size_t CGImageGetWidth(CGImageRef image) {
    return image ? image->width : 0;
}
std::size_t CGImageGetHeight(CGImageRef image) {
    return image ? image->height : 0;
}
std::size_t CGImageGetBitsPerComponent(CGImageRef image) {
    // Constant because CGImageCreate refuses other depths and the masked copy is written with
    // 8-bit samples.
    return image ? 8 : 0;
}
std::size_t CGImageGetBitsPerPixel(CGImageRef image) {
    return image ? image->bitsPerPixel : 0;
}
std::size_t CGImageGetBytesPerRow(CGImageRef image) {
    return image ? image->bytesPerRow : 0;
}
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image) {
    return image ? image->alphaInfo : kCGImageAlphaNone;
}
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) {
    return image ? image->bitmapInfo : 0;
}
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) {
    return image ? image->space : nullptr;
}

CGImageRef CGImageCreateWithMaskingColors(CGImageRef image, const CGFloat components[]) {
    if (!image || !components || !image->space) return nullptr;
    const auto layout = layoutOf(*image);
    const std::size_t colours = layout.colourComponents;
    // One byte per colour plus one for alpha: RGB gives 4 bytes (32 bits), grey gives 2 (16 bits).
    // Rows are packed, so source row padding is not carried over.
    const std::size_t outPixel = colours + 1;
    const std::size_t outRow = image->width * outPixel;
    std::vector<std::uint8_t> out(outRow * image->height);
    for (std::size_t y = 0; y < image->height; ++y) {
        const std::uint8_t* in = image->bytes.data() + y * image->bytesPerRow;
        std::uint8_t* to = out.data() + y * outRow;
        for (std::size_t x = 0; x < image->width; ++x, in += layout.bytesPerPixel, to += outPixel) {
            const std::uint8_t* colour = in + layout.colourOffset;
            // Assumes a match until one sample falls outside its range. With 250 to 255 for each
            // RGB component, (252, 255, 250) is masked, while (252, 249, 250) stops at the second
            // sample and is kept.
            bool masked = true;
            for (std::size_t c = 0; c < colours && masked; ++c)
                masked = colour[c] >= components[2 * c] && colour[c] <= components[2 * c + 1];
            if (masked) continue;  // stays all zero: transparent
            // A negative offset means the layout has no alpha sample, so the pixel counts as
            // opaque.
            const unsigned alpha = layout.alphaOffset >= 0 ? in[layout.alphaOffset] : 255;
            for (std::size_t c = 0; c < colours; ++c)
                to[c] = layout.premultiplied ? colour[c] : premultiply(colour[c], alpha);
            to[colours] = static_cast<std::uint8_t>(alpha);
        }
    }
    // Must agree with the loop above, which writes premultiplied colours first and alpha last.
    const CGBitmapInfo info = kCGImageAlphaPremultipliedLast | kCGBitmapByteOrderDefault;
    return makeImage(image->width, image->height, outPixel * 8, outRow, image->space, info,
                     std::move(out));
}
