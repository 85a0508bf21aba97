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
