// A fixed, deterministically generated photo-like picture: a sky gradient, two hills, a sun
// and fine grain, so that its colours spread the way a photograph's do.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "tests/platform/coregraphics/bitmap_fixture.h"

namespace testimages {

// Premultiplied RGBA bytes, rows top first, opaque.
inline std::vector<std::uint8_t> photoLikePixels(int width, int height, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t state = seed;
    auto grain = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 24) % 17) - 8;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double r = 90 + 120 * v, g = 140 + 80 * v, b = 230 - 30 * v;  // sky
            const double hill = 0.6 + 0.12 * std::sin(6.0 * u) + 0.05 * std::sin(17.0 * u);
            if (v > hill) r = 60 + 40 * u, g = 120 + 60 * (v - hill), b = 40 + 20 * u;  // grass
            if (v > 0.85) r = 120 + 30 * u, g = 90, b = 60;                             // soil
            const double dx = u - 0.75, dy = v - 0.2;
            if (dx * dx + dy * dy < 0.01) r = 250, g = 220, b = 120;  // sun
            auto channel = [&](double c) {
                return static_cast<std::uint8_t>(std::clamp(static_cast<int>(c) + grain(), 0, 255));
            };
            bytes.push_back(channel(r));
            bytes.push_back(channel(g));
            bytes.push_back(channel(b));
            bytes.push_back(255);
        }
    return bytes;
}

// The picture as a bitmap.
inline CGImagePtr photoLikeImage(int width, int height, std::uint32_t seed = 1) {
    return cgtest::makeImage(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                             photoLikePixels(width, height, seed));
}

}  // namespace testimages
