// The full-size row reader on every bitmap layout CGImageCreate accepts, on rows that carry
// padding past their pixels: each row must start at its own offset and every pixel must come
// out as premultiplied RGBA.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/coregraphics/PremultipliedRows.h"
#include "tests/platform/coregraphics/bitmap_fixture.h"

namespace {

using cgtest::Pixel;

// Six straight-alpha colours, distinct in every sample, for a 3 × 2 bitmap, rows top first.
const Pixel kStraight[2][3] = {
    {{200, 10, 60, 255}, {30, 240, 90, 128}, {250, 120, 5, 0}},
    {{17, 99, 201, 51}, {160, 70, 220, 204}, {80, 180, 140, 255}},
};
// With four-byte pixels a row takes 3 * 4 + 7 = 19 bytes, so a reader that assumed tightly packed
// rows would start row 1 at byte 12, inside the padding.
constexpr std::size_t kPadding = 7;
constexpr std::uint8_t kPaddingByte = 0xA5;

// Rounds to the nearest integer instead of truncating: sample 99 with alpha 51 gives 19.8 and so
// 20. The product is formed as an int, and the result never exceeds 255, so the cast loses
// nothing.
std::uint8_t premultiplied(std::uint8_t sample, std::uint8_t alpha) {
    return static_cast<std::uint8_t>(std::lround(sample * alpha / 255.0));
}

// One row of the test table. The alpha info and the byte order are combined into the bitmap info
// of the image, and the name only labels failures.
struct Layout {
    std::string name;
    bool grey;
    CGImageAlphaInfo info;
    CGBitmapInfo byteOrder;
};

// The bytes of one pixel in the layout, and what the reader must give for it.
std::vector<std::uint8_t> encode(const Layout& l, Pixel p) {
    // Grey layouts store the green sample as their single grey value; expected() must pick the
    // same one.
    const std::uint8_t grey = p[1];
    const bool pre =
        l.info == kCGImageAlphaPremultipliedLast || l.info == kCGImageAlphaPremultipliedFirst;
    const std::uint8_t a = p[3];
    // Only premultiplied layouts store scaled samples. A sample of 99 with alpha 51 is stored as
    // 20 there and as 99 in a straight layout, yet the reader must give 20 for both.
    auto sample = [&](std::uint8_t s) { return pre ? premultiplied(s, a) : s; };
    std::vector<std::uint8_t> colour =
        l.grey ? std::vector<std::uint8_t>{sample(grey)}
               : std::vector<std::uint8_t>{sample(p[0]), sample(p[1]), sample(p[2])};
    // The alpha or skipped byte goes after or before the colour, as the layout says. Without one,
    // the colour bytes are the whole pixel, so a pixel takes one to four bytes.
    switch (l.info) {
        case kCGImageAlphaPremultipliedLast:
        case kCGImageAlphaLast:
            colour.push_back(a);
            return colour;
        case kCGImageAlphaNoneSkipLast:
            colour.push_back(0x3C);  // a skipped byte that must not be read as alpha
            return colour;
        case kCGImageAlphaPremultipliedFirst:
        case kCGImageAlphaFirst:
            colour.insert(colour.begin(), a);
            return colour;
        case kCGImageAlphaNoneSkipFirst:
            colour.insert(colour.begin(), 0x3C);
            return colour;
        default:
            return colour;
    }
}

// Layouts without alpha read as opaque, which leaves their samples unscaled: {250, 120, 5, 0}
// comes back as 250, 120, 5, 255 from RGBX but as four zeros from RGBA.
Pixel expected(const Layout& l, Pixel p) {
    const bool hasAlpha = l.info != kCGImageAlphaNone && l.info != kCGImageAlphaNoneSkipLast &&
                          l.info != kCGImageAlphaNoneSkipFirst;
    const std::uint8_t a = hasAlpha ? p[3] : 255;
    if (l.grey) {
        const std::uint8_t g = premultiplied(p[1], a);
        return {g, g, g, a};
    }
    return {premultiplied(p[0], a), premultiplied(p[1], a), premultiplied(p[2], a), a};
}

TEST(PremultipliedRows, EveryAcceptedLayoutOnPaddedRowsReadsAsPremultipliedRGBA) {
    const std::vector<Layout> layouts = {
        {"RGB", false, kCGImageAlphaNone, kCGBitmapByteOrderDefault},
        {"RGBA premultiplied", false, kCGImageAlphaPremultipliedLast, kCGBitmapByteOrder32Big},
        {"ARGB premultiplied", false, kCGImageAlphaPremultipliedFirst, kCGBitmapByteOrder32Big},
        {"RGBA straight", false, kCGImageAlphaLast, kCGBitmapByteOrderDefault},
        {"ARGB straight", false, kCGImageAlphaFirst, kCGBitmapByteOrder32Big},
        {"RGBX", false, kCGImageAlphaNoneSkipLast, kCGBitmapByteOrderDefault},
        {"XRGB", false, kCGImageAlphaNoneSkipFirst, kCGBitmapByteOrder32Big},
        {"grey", true, kCGImageAlphaNone, kCGBitmapByteOrderDefault},
        {"grey, alpha premultiplied", true, kCGImageAlphaPremultipliedLast,
         kCGBitmapByteOrderDefault},
        {"alpha premultiplied, grey", true, kCGImageAlphaPremultipliedFirst,
         kCGBitmapByteOrderDefault},
        {"grey, straight alpha", true, kCGImageAlphaLast, kCGBitmapByteOrderDefault},
        {"straight alpha, grey", true, kCGImageAlphaFirst, kCGBitmapByteOrderDefault},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        // The encoded size depends on the layout alone, so measuring one pixel is enough for the
        // whole bitmap.
        const std::size_t bytesPerPixel = encode(l, kStraight[0][0]).size();
        const std::size_t rowBytes = 3 * bytesPerPixel + kPadding;
        std::vector<std::uint8_t> bytes;
        for (const auto& row : kStraight) {
            for (const Pixel& p : row) {
                const auto encoded = encode(l, p);
                bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            }
            // The last row is padded too, which makes the buffer exactly two times rowBytes long.
            bytes.insert(bytes.end(), kPadding, kPaddingByte);
        }
        CGColorSpaceRef space =
            l.grey ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
        // The provider refers to the vector's bytes without copying them, and no release callback
        // is given. The vector is declared first and so outlives provider, image and reader.
        CGDataProviderPtr provider(
            CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr));
        CGImagePtr image(CGImageCreate(3, 2, 8, bytesPerPixel * 8, rowBytes, space,
                                       l.info | l.byteOrder, provider.get(), nullptr, false,
                                       kCGRenderingIntentDefault));
        // The image keeps its own reference to the colour space. Releasing ours before the
        // assertion means a failed case does not leak it.
        CGColorSpaceRelease(space);
        ASSERT_TRUE(image);

        coregraphics::PremultipliedRows rows(image.get());
        ASSERT_EQ(rows.width(), 3u);
        ASSERT_EQ(rows.height(), 2u);
        // Rows read in an order other than the bitmap's own: each must stand alone.
        for (std::size_t y : {std::size_t{1}, std::size_t{0}, std::size_t{1}}) {
            const std::uint8_t* row = rows.row(y);
            for (std::size_t x = 0; x < 3; ++x) {
                // The output has four bytes per pixel whatever the source layout, so pixel 2 lies
                // at bytes 8 to 11.
                const Pixel got{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
                EXPECT_EQ(got, expected(l, kStraight[y][x])) << "pixel " << x << "," << y;
            }
        }
    }
}

}  // namespace
