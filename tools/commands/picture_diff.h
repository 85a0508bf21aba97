// Where two pictures of one size differ: a picture of A dimmed, with every pixel that differs
// in B painted in one bright colour, and how many pixels that is. Pixels are compared as
// premultiplied RGBA, so two fully transparent pixels are equal whatever colour they carry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "sim/maps/drawing/map_picture.h"
#include "sim/result.h"

namespace tools {

using sim::maps::drawing::MapPicture;

// The colour of a changed pixel. A dimmed pixel never has a sample above 127, so no pixel of
// A, however bright, can be taken for a change.
inline constexpr std::uint8_t kChangedRgb[3] = {255, 0, 0};

// A pixel of A as the diff shows it when unchanged, from its premultiplied samples: laid over
// white, then each sample s becomes 64 + s / 4 (64 to 127): the picture stays readable while
// every change stands out.
inline std::uint8_t dimmedSample(std::uint8_t premultiplied, std::uint8_t alpha) {
    const unsigned overWhite = premultiplied + (255u - alpha);
    return static_cast<std::uint8_t>(64 + std::min(overWhite, 255u) / 4);
}

struct PictureDiff {
    MapPicture picture;  // opaque, the size of A
    std::size_t changed = 0;
    std::size_t pixels = 0;
    double share() const { return pixels == 0 ? 0 : static_cast<double>(changed) / pixels; }
};

// An Error when the pictures differ in size: a pixel of one has no counterpart in the other.
sim::Result<PictureDiff> diffPictures(const MapPicture& a, const MapPicture& b);

}  // namespace tools
