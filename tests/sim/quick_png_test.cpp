// The quick PNG encoding of map pictures: what it writes decodes (with the platform's own PNG
// reader) to the very pixels it was given, whatever their pattern and size; equal pictures give
// equal bytes, with no chunk beyond the header, the pixels and the end; a picture without
// pixels, or whose pixels do not fill its size, is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/drawing/quick_png.h"

namespace {

using sim::maps::drawing::decodePng;
using sim::maps::drawing::encodePngQuickly;
using sim::maps::drawing::MapPicture;

MapPicture opaque(std::size_t width, std::size_t height) {
    return {width, height, std::vector<std::uint8_t>(width * height * 4, 255)};
}

// Every sample its own, so a lost, shifted or swapped sample or row shows.
MapPicture noise(std::size_t width, std::size_t height, unsigned seed) {
    MapPicture picture = opaque(width, height);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < picture.rgba.size(); ++i)
        if (i % 4 != 3) picture.rgba[i] = static_cast<std::uint8_t>(random());
    return picture;
}

// Runs of one colour with sharp edges, as a phone screen is mostly made of.
MapPicture bands(std::size_t width, std::size_t height) {
    MapPicture picture = opaque(width, height);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t* p = picture.pixel(x, y);
            p[0] = static_cast<std::uint8_t>((y / 7) * 40);
            p[1] = static_cast<std::uint8_t>(x < width / 3 ? 20 : 230);
            p[2] = static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 128);
        }
    return picture;
}

// The chunk types of a PNG, in order.
std::vector<std::string> chunkTypes(const std::vector<std::uint8_t>& png) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        types.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        at += 12 + length;  // length, type, data, CRC
    }
    return types;
}

TEST(QuickPng, DecodesToTheSamePixels) {
    struct Case {
        const char* what;
        MapPicture picture;
    };
    const std::vector<Case> cases = {
        {"one pixel", noise(1, 1, 1)},
        {"one row", noise(97, 1, 2)},
        {"one column", noise(1, 61, 3)},
        {"noise of an odd size", noise(131, 77, 4)},
        {"bands of a phone's width", bands(390, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto png = encodePngQuickly(c.picture);
        ASSERT_TRUE(png);
        const auto decoded = decodePng(*png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.picture.width);
        EXPECT_EQ(decoded->height, c.picture.height);
        EXPECT_TRUE(decoded->rgba == c.picture.rgba);
    }
}

TEST(QuickPng, EqualPicturesGiveEqualBytesOfTheImageChunksAlone) {
    const auto first = encodePngQuickly(bands(200, 90));
    const auto second = encodePngQuickly(bands(200, 90));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(*first == *second);
    std::vector<std::string> types = chunkTypes(*first);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    for (std::size_t i = 1; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT");
    EXPECT_EQ((*first)[8 + 8 + 9], 2) << "RGB: the pixels are opaque, no alpha is stored";
}

TEST(QuickPng, RefusesAPictureWithoutItsPixels) {
    MapPicture short_ = opaque(10, 10);
    short_.rgba.resize(10 * 9 * 4);
    for (const MapPicture& refused : {MapPicture{}, MapPicture{0, 5, {}}, short_})
        EXPECT_FALSE(encodePngQuickly(refused));
}

}  // namespace
