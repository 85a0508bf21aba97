// A picture of uniform noise: every channel of every pixel drawn independently from 0 to 255,
// the content that forms the most candidate triples of the dominant-colour analysis.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "tests/platform/coregraphics/bitmap_fixture.h"

namespace testimages {

// Opaque RGBA bytes, rows top first.
inline std::vector<std::uint8_t> noisePixels(int width, int height, std::uint32_t seed = 1) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(byte(random));
    return bytes;
}

inline CGImagePtr noiseImage(int width, int height, std::uint32_t seed = 1) {
    return cgtest::makeImage(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                             noisePixels(width, height, seed));
}

}  // namespace testimages
