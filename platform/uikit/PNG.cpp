// PNG encoding and decoding on libpng. Encoding writes only the header, the pixels and the end
// (fixed compression, no time or text chunks), so equal bitmaps give equal bytes.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/detail/ImageData.h"
#include "platform/uikit/UIImage.h"

namespace uikit {

namespace {

using coregraphics::detail::layoutOf;
using coregraphics::detail::PixelLayout;
using coregraphics::detail::unpremultiply;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flushNothing(png_structp) {}

// The pixels as straight (not premultiplied) samples: grey or RGB, with alpha when the bitmap
// has any.
struct Rows {
    int colourType = PNG_COLOR_TYPE_RGB;
    std::size_t channels = 3;
    std::vector<std::uint8_t> bytes;
};

Rows straightRows(const CGImage& image) {
    const PixelLayout layout = layoutOf(image);
    Rows rows;
    const bool alpha = layout.alphaOffset >= 0;
    const bool grey = layout.colourComponents != 3;
    rows.channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    rows.colourType = grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                           : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    rows.bytes.reserve(image.width * image.height * rows.channels);
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* in = image.bytes.data() + y * image.bytesPerRow;
        for (std::size_t x = 0; x < image.width; ++x, in += layout.bytesPerPixel) {
            const unsigned a = alpha ? in[layout.alphaOffset] : 255;
            const std::size_t colours = grey ? 1 : 3;
            for (std::size_t c = 0; c < colours; ++c) {
                unsigned v = layout.colourComponents == 0 ? 0 : in[layout.colourOffset + c];
                if (layout.premultiplied) v = unpremultiply(v, a);
                rows.bytes.push_back(static_cast<std::uint8_t>(v));
            }
            if (alpha) rows.bytes.push_back(static_cast<std::uint8_t>(a));
        }
    }
    return rows;
}

// Runs libpng's write over prepared rows; false when libpng reports an error.
bool writePNG(const CGImage& image, const Rows& rows, std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Everything libpng may jump over is made before setjmp and holds no resource.
    std::vector<png_const_bytep> pointers(image.height);
    const std::size_t stride = image.width * rows.channels;
    for (std::size_t y = 0; y < image.height; ++y) pointers[y] = rows.bytes.data() + y * stride;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, rows.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(pointers.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The most bytes that one byte of a deflate stream can inflate to.
constexpr std::uint64_t kMostInflatedBytesPerByte = 1032;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->size - reader->offset < length) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// What a decode fills in. It lives in the caller's frame: libpng's error path jumps back into
// readPNG, and objects changed between setjmp and that jump must not be its own locals.
struct Decoded {
    std::vector<std::uint8_t> bytes;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    int channels = 0;
};

// Decodes into `out`; false on any error.
bool readPNG(Reader& reader, Decoded& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    // Sides past what the renderer can draw stop libpng at the header itself.
    png_set_user_limits(png, static_cast<png_uint_32>(coregraphics::kMaxSurfaceSide),
                        static_cast<png_uint_32>(coregraphics::kMaxSurfaceSide));
    png_read_info(png, info);
    if (!PNGDimensions{png_get_image_width(png, info), png_get_image_height(png, info)}.decodable())
        png_error(png, "larger than a decoded image may be");
    // Deflate yields at most 1,032 bytes for each byte it is given, so a header promising more
    // pixel rows than the whole input could inflate to is refused before its bitmap is
    // allocated: a few bytes must not cost gigabytes.
    const std::uint64_t storedBytes =
        std::uint64_t{png_get_rowbytes(png, info)} * std::uint64_t{png_get_image_height(png, info)};
    if (storedBytes > kMostInflatedBytesPerByte * std::uint64_t{reader.size})
        png_error(png, "more pixels than the data can hold");
    png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, transparency to alpha
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.channels))
        png_error(png, "unexpected row layout");
    out.bytes.resize(rowBytes * out.height);
    out.rows.resize(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) out.rows[y] = out.bytes.data() + y * rowBytes;
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The big-endian 32-bit number at `at`.
std::uint32_t bigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

}  // namespace

bool PNGDimensions::decodable() const noexcept {
    return width <= coregraphics::kMaxSurfaceSide && height <= coregraphics::kMaxSurfaceSide &&
           std::uint64_t{width} * height <= kMaxDecodedImagePixels;
}

std::optional<PNGDimensions> pngDeclaredSize(const NSData* data) {
    // The signature, then the header chunk, which must come first: its length (13), its type,
    // then the width and the height.
    constexpr std::size_t kSignature = 8, kHeaderEnd = kSignature + 8 + 8;
    if (!data || data->length() < kHeaderEnd) return std::nullopt;
    const std::uint8_t* bytes = data->bytes().data();
    if (png_sig_cmp(bytes, 0, kSignature) != 0 || bigEndian32(bytes + kSignature) != 13 ||
        std::memcmp(bytes + kSignature + 4, "IHDR", 4) != 0)
        return std::nullopt;
    return PNGDimensions{bigEndian32(bytes + kSignature + 8), bigEndian32(bytes + kSignature + 12)};
}

objc::Ref<NSData> UIImagePNGRepresentation(const UIImage* image) {
    if (!image || !image->CGImage()) return nullptr;
    const CGImage& bitmap = *image->CGImage();
    if (bitmap.width == 0 || bitmap.height == 0) return nullptr;
    const Rows rows = straightRows(bitmap);
    std::vector<std::uint8_t> out;
    if (!writePNG(bitmap, rows, out)) return nullptr;
    return NSData::dataWithBytes(std::move(out));
}

objc::Ref<UIImage> UIImage::imageWithData(const NSData* data) {
    if (!data || data->length() < 8 || png_sig_cmp(data->bytes().data(), 0, 8) != 0) return nullptr;
    Reader reader{data->bytes().data(), data->length()};
    Decoded decoded;
    if (!readPNG(reader, decoded) || decoded.width == 0 || decoded.height == 0) return nullptr;
    const png_uint_32 width = decoded.width;
    const int channels = decoded.channels;
    CGColorSpaceRef space =
        channels <= 2 ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
    const bool alpha = channels == 2 || channels == 4;
    const CGBitmapInfo info = alpha ? kCGImageAlphaLast : kCGImageAlphaNone;
    CGImagePtr bitmap(coregraphics::detail::makeImage(
        width, decoded.height, static_cast<std::size_t>(channels) * 8,
        static_cast<std::size_t>(width) * static_cast<std::size_t>(channels), space, info,
        std::move(decoded.bytes)));
    return imageWithCGImage(bitmap.get(), 1, UIImageOrientationUp);
}

}  // namespace uikit
