#include <sys/resource.h>

#include <gtest/gtest.h>

#include "tests/platform/uikit/image_fixture.h"

using cgtest::makeImage;
using uitest::imageOf;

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
    std::vector<std::uint8_t> wide(32767 * 4, 7);
    auto encoded = UIImagePNGRepresentation(imageOf(makeImage(32767, 1, wide)).get());
    auto back = UIImage::imageWithData(encoded.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size().width, 32767);
}
