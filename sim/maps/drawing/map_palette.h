// The colours a synthetic map is drawn with, one per thing on it, and the palettes a map
// toolkit chooses among: day, night, and a high-contrast driving palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim::maps::drawing {

// An opaque colour, components 0...1.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Rgb&) const = default;
};

// 0xRRGGBB as a colour, for palettes written in code.
constexpr Rgb rgb(std::uint32_t value) {
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// "#rrggbb" (either case) as a colour; none for any other text.
std::optional<Rgb> rgbFromHex(std::string_view hex);
std::string hexFromRgb(const Rgb& colour);  // "#rrggbb", lower case
// Relative luminance of the sRGB values as given (Rec. 709 weights, no linearisation), 0...1.
double luminance(const Rgb& colour);

struct MapPalette {
    std::string name;
    Rgb land;
    Rgb water;
    Rgb park;
    Rgb highwayFill, highwayStroke;
    Rgb arterialFill, arterialStroke;
    Rgb localFill, localStroke;
    Rgb transit;    // rail lines
    Rgb station;    // transit stations
    Rgb labelBox;   // the halo behind a label
    Rgb labelText;  // the label's text
};

MapPalette dayPalette();
MapPalette nightPalette();
MapPalette highContrastDrivingPalette();

}  // namespace sim::maps::drawing
