// A picture of a map: opaque RGBA pixels, top row first, 8 bits per sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/maps/drawing/map_palette.h"

namespace sim::maps::drawing {

struct MapPicture {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    std::uint8_t* pixel(std::size_t x, std::size_t y) { return &rgba[(y * width + x) * 4]; }
    const std::uint8_t* pixel(std::size_t x, std::size_t y) const {
        return &rgba[(y * width + x) * 4];
    }
};

// What a "colorInvert" layer filter does to the layer's pixels: every colour sample becomes
// its complement; alpha stays.
void invertColours(MapPicture& picture);

// The mean relative luminance of the pixels (Rec. 709 weights on the stored values), 0...1.
double meanLuminance(const MapPicture& picture);

// Makes the pixel at (x, y) the opaque colour; a pixel outside the picture is left alone.
void setPixel(MapPicture& picture, std::size_t x, std::size_t y, const Rgb& colour);

// Copies the picture into the sheet with its top left corner at (left, top), clipped to the
// sheet.
void placePicture(MapPicture& sheet, const MapPicture& picture, std::size_t left, std::size_t top);

// Pictures side by side in rows of `columns`, `gap` pixels apart on a `background` grey
// (0...255); every cell as large as the largest picture.
MapPicture contactSheet(const std::vector<const MapPicture*>& pictures, std::size_t columns,
                        std::size_t gap, std::uint8_t background);

// The picture as PNG bytes (the platform's UIImagePNGRepresentation); none on failure.
std::optional<std::vector<std::uint8_t>> encodePng(const MapPicture& picture);
// A PNG file read back as a picture (the platform's PNG decoding); none when it is no PNG.
std::optional<MapPicture> decodePng(const std::vector<std::uint8_t>& bytes);

}  // namespace sim::maps::drawing
