#include <sys/resource.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "tests/platform/uikit/image_fixture.h"

using cgtest::makeImage;
using uitest::imageOf;

namespace {

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, const char* type,
                 const std::vector<std::uint8_t>& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = ::crc32(0, out.data() + typeAt, static_cast<uInt>(data.size() + 4));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// A whole, valid grey PNG of width × height black pixels, deflated a row at a time, so that a
// picture of many millions of pixels costs only its few compressed bytes to make.
std::vector<std::uint8_t> blackGreyPNG(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
    appendChunk(png, "IHDR", header);

    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_SPEED), Z_OK);
    std::vector<std::uint8_t> row(std::size_t{width} + 1, 0);  // filter byte, then the pixels
    std::vector<std::uint8_t> compressed, buffer(1 << 16);
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.insert(compressed.end(), buffer.data(),
                              buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace

TEST(PNG, EqualPixelsGiveEqualBytesAndDecodeBack) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 6 * 5; ++i) {
        const auto a = static_cast<std::uint8_t>(i * 8 + 10);
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(a / 2), 0, a, a});
    }
    auto first = imageOf(makeImage(6, 5, bytes));
    auto second = imageOf(makeImage(6, 5, bytes), 2);  // scale is not recorded
    auto encoded = UIImagePNGRepresentation(first.get());
    ASSERT_TRUE(encoded);
    EXPECT_TRUE(encoded->isEqual(UIImagePNGRepresentation(second.get()).get()));

    auto decoded = UIImage::imageWithData(encoded.get());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(CGImageGetAlphaInfo(decoded->CGImage()), kCGImageAlphaLast);
    EXPECT_EQ(decoded->size().width, 6);
    auto original = uitest::pixelsOf(first.get()), back = uitest::pixelsOf(decoded.get());
    EXPECT_EQ(original.bytes,
              back.bytes);  // premultiplied → straight → premultiplied is exact here

    bytes[0] ^= 1;
    EXPECT_FALSE(
        encoded->isEqual(UIImagePNGRepresentation(imageOf(makeImage(6, 5, bytes)).get()).get()));
}

TEST(PNG, OpaqueAndGreyBitmapsKeepTheirKind) {
    auto rgb =
        imageOf(makeImage(1, 1, {1, 2, 3}, kCGImageAlphaNone, CGColorSpaceCreateDeviceRGB(), 24));
    auto grey =
        imageOf(makeImage(2, 1, {9, 200}, kCGImageAlphaNone, CGColorSpaceCreateDeviceGray(), 8));
    auto rgbBack = UIImage::imageWithData(UIImagePNGRepresentation(rgb.get()).get());
    auto greyBack = UIImage::imageWithData(UIImagePNGRepresentation(grey.get()).get());
    ASSERT_TRUE(rgbBack && greyBack);
    EXPECT_EQ(CGImageGetAlphaInfo(rgbBack->CGImage()), kCGImageAlphaNone);
    EXPECT_EQ(CGColorSpaceGetModel(CGImageGetColorSpace(greyBack->CGImage())),
              kCGColorSpaceModelMonochrome);
    EXPECT_EQ(uitest::pixelsOf(greyBack.get()).at(1, 0), (cgtest::Pixel{200, 200, 200, 255}));
    EXPECT_EQ(uitest::pixelsOf(rgbBack.get()).at(0, 0), (cgtest::Pixel{1, 2, 3, 255}));
}

TEST(PNG, BadInputDecodesToNone) {
    auto good = UIImagePNGRepresentation(imageOf(cgtest::uniformImage(3, 3, {1, 2, 3, 255})).get());
    std::vector<std::uint8_t> truncated(good->bytes().begin(), good->bytes().begin() + 40);
    std::vector<std::uint8_t> corrupt = good->bytes();
    corrupt[corrupt.size() / 2] ^= 0xFF;
    for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'n', 'o', 't'},
                              truncated, corrupt})
        EXPECT_FALSE(UIImage::imageWithData(NSData::dataWithBytes(bytes).get()));
    EXPECT_FALSE(UIImage::imageWithData(nullptr));
    EXPECT_FALSE(UIImagePNGRepresentation(nullptr));
}

// Found by fuzzing the decoder: a 69-byte file whose header promises 32,767 × 32,767 RGBA
// pixels over a 100-byte pixel stream made the decoder allocate (and clear) 4 GiB before it
// found the stream short. Deflate yields at most 1,032 bytes per byte, so such a header is
// refused before anything is allocated; the growth of the peak memory shows the difference.
TEST(PNG, HeaderPromisingMorePixelsThanTheDataCanHoldIsRefusedUnallocated) {
    const std::vector<std::uint8_t> bytes = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x7f, 0xff, 0x00, 0x00, 0x7f, 0xff, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x49, 0xf2, 0x06, 0x3d, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x60, 0xa0, 0x3d, 0x00, 0x00, 0x00, 0x64, 0x00, 0x01, 0x86, 0x64, 0x3c,
        0x35, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKilobytes();
    EXPECT_FALSE(UIImage::imageWithData(NSData::dataWithBytes(bytes).get()));
    EXPECT_LT(peakKilobytes() - before, 256 * 1024);

    // A wide image whose data does hold its pixels still decodes.
    constexpr std::size_t widest = coregraphics::kMaxSurfaceSide;
    std::vector<std::uint8_t> wide(widest * 4, 7);
    auto encoded = UIImagePNGRepresentation(imageOf(makeImage(widest, 1, wide)).get());
    auto back = UIImage::imageWithData(encoded.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size().width, widest);
}

// A file of a few hundred kilobytes can declare a billion pixels, which took gigabytes and many
// seconds to decode. The decoded size is budgeted from the header, before anything is decoded:
// exactly the budget still decodes, a pixel row more does not.
TEST(PNG, ImagesPastTheDecodingBudgetAreRefusedFromTheirHeader) {
    static_assert(uikit::kMaxDecodedImagePixels == 8192u * 8192u);
    struct Case {
        std::uint32_t width, height;
        bool decodes;
    };
    const Case cases[] = {{8192, 8192, true}, {8192, 8193, false}, {32767, 2049, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto data = NSData::dataWithBytes(blackGreyPNG(c.width, c.height));
        const auto declared = uikit::pngDeclaredSize(data.get());
        ASSERT_TRUE(declared);
        EXPECT_EQ(declared->width, c.width);
        EXPECT_EQ(declared->height, c.height);
        auto image = UIImage::imageWithData(data.get());
        EXPECT_EQ(image != nullptr, c.decodes);
        if (image) {
            EXPECT_EQ(CGImageGetWidth(image->CGImage()), c.width);
        }
    }
    EXPECT_FALSE(uikit::pngDeclaredSize(NSData::dataWithBytes({0x89, 'P', 'N', 'G'}).get()));
}
