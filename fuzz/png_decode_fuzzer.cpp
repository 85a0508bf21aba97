// The image command decodes whatever file it is given as PNG (UIImage imageWithData:). Any bytes
// must give no image or a whole one: sides from 1 to the surface limit, no more pixels than the
// decoding budget, a bitmap that covers them, and an encoding of it that decodes back to equal
// bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/detail/ImageData.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The bytes with every chunk's checksum made right, so that mutations inside a chunk reach the
// decoder instead of stopping at the checksum.
std::vector<std::uint8_t> withChunkChecksums(std::vector<std::uint8_t> bytes) {
    std::size_t at = 8;  // after the signature
    while (at + 12 <= bytes.size()) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12) break;
        const std::uint32_t crc = crc32(bytes.data() + at + 4, length + 4);
        std::uint8_t* out = bytes.data() + at + 8 + length;
        out[0] = crc >> 24, out[1] = crc >> 16, out[2] = crc >> 8, out[3] = crc;
        at += length + 12;
    }
    return bytes;
}

void decodeAndCheck(std::vector<std::uint8_t> input) {
    auto bytes = NSData::dataWithBytes(std::move(input));
    auto image = UIImage::imageWithData(bytes.get());
    if (!image) return;

    CGImageRef bitmap = image->CGImage();
    require(bitmap != nullptr);
    require(bitmap->width >= 1 && bitmap->width <= coregraphics::kMaxSurfaceSide);
    require(bitmap->height >= 1 && bitmap->height <= coregraphics::kMaxSurfaceSide);
    require(std::uint64_t{bitmap->width} * bitmap->height <= uikit::kMaxDecodedImagePixels);
    require(bitmap->bytesPerRow * 8 >= bitmap->width * bitmap->bitsPerPixel);
    require(bitmap->bytes.size() >= bitmap->bytesPerRow * bitmap->height);

    auto encoded = UIImagePNGRepresentation(image.get());
    require(encoded != nullptr);
    auto again = UIImage::imageWithData(encoded.get());
    require(again != nullptr);
    require(again->CGImage()->width == bitmap->width && again->CGImage()->height == bitmap->height);
    auto reencoded = UIImagePNGRepresentation(again.get());
    require(reencoded != nullptr && reencoded->bytes() == encoded->bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> input(data, data + size);
    decodeAndCheck(input);
    decodeAndCheck(withChunkChecksums(std::move(input)));
    return 0;
}
