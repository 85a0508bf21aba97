/*
 * Compares two pictures of one size in a single pass, building the diff picture and the count of
 * changed pixels together. Pictures of different sizes end in an error before any pixel is read.
 */
#include "tools/commands/picture_diff.h"

#include <cstring>
#include <string>

namespace tools {

sim::Result<PictureDiff> diffPictures(const MapPicture& a, const MapPicture& b) {
    if (a.width != b.width || a.height != b.height)
        return sim::failure("the pictures differ in size (" + std::to_string(a.width) + " x " +
                            std::to_string(a.height) + " and " + std::to_string(b.width) + " x " +
                            std::to_string(b.height) + "): only pictures of one size are compared");
    PictureDiff diff;
    diff.pixels = a.width * a.height;
    diff.picture.width = a.width;
    diff.picture.height = a.height;
    diff.picture.rgba.resize(diff.pixels * 4);
    for (std::size_t n = 0; n < diff.pixels; ++n) {
        const std::uint8_t* left = &a.rgba[n * 4];
        const std::uint8_t* right = &b.rgba[n * 4];
        std::uint8_t* out = &diff.picture.rgba[n * 4];
        // All four bytes are compared, so a change of alpha alone counts as a change.
        if (std::memcmp(left, right, 4) != 0) {
            ++diff.changed;
            std::memcpy(out, kChangedRgb, 3);
        } else {
            for (int sample = 0; sample < 3; ++sample)
                out[sample] = dimmedSample(left[sample], left[3]);
        }
        // Dimmed samples are already laid over white, so the result is opaque even where A is
        // transparent.
        out[3] = 255;
    }
    return diff;
}

}  // namespace tools
