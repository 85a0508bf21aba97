// Colours as the map's drawing sees them, and the named colours a map toolkit gives one of its
// looks: one slot per thing on the map, so a toolkit's look reads as a list of what is what.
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

// 0xRRGGBB as a colour, for looks written in code.
constexpr Rgb rgb(std::uint32_t value) {
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// "#rrggbb" (either case) as a colour; none for any other text.
std::optional<Rgb> rgbFromHex(std::string_view hex);
std::string hexFromRgb(const Rgb& colour);  // "#rrggbb", lower case
// Relative luminance of the sRGB values as given (Rec. 709 weights, no linearisation), 0...1.
double luminance(const Rgb& colour);

// The colours of one look of a toolkit's map. Written with designated initialisers
// (`.land = rgb(0xf5f3ee), ...`); every slot is meant to be given.
struct MapColours {
    Rgb land;    // open ground (landscape.natural)
    Rgb blocks;  // built-up street blocks (landscape.man_made)
    Rgb water;   // river, coast and lake
    Rgb park;
    Rgb highwayFill, highwayStroke;
    Rgb arterialFill, arterialStroke;
    Rgb localFill, localStroke;
    Rgb transitLine;
    Rgb stationIcon;
    Rgb poiIcon;
    Rgb roadText;  // local and arterial road names
    Rgb highwayText;
    Rgb waterText;
    Rgb parkText;
    Rgb poiText;  // points of interest and stations
    Rgb localityText;
    Rgb labelHalo;  // the outline around every label's text
};

// How wide each kind of road is drawn, in points, not counting its outline (one point each
// side).
struct RoadWidths {
    double local = 2.5;
    double arterial = 4.5;
    double highway = 7;
};

}  // namespace sim::maps::drawing
