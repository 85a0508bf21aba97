/*
 * Converts colours between hex text and components of 0...1, and weighs their brightness. A colour
 * read from hex and written back gives the same digits, because the bytes are rounded, not cut
 * off.
 */
#include "sim/maps/drawing/map_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim::maps::drawing {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamping keeps each component to two hex digits, which hexFromRgb's buffer of seven characters
// and a terminator relies on: 1.2 gives 255.
int byteOf(double component) {
    return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}

}  // namespace

std::optional<Rgb> rgbFromHex(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        int high = hexDigit(text[1 + 2 * i]);
        int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example, "80" is 8 * 16 + 0 = 128, which becomes about 0.502.
        parts[i] = (high * 16 + low) / 255.0;
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

std::string hexFromRgb(const Rgb& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byteOf(colour.red), byteOf(colour.green),
                  byteOf(colour.blue));
    return text;
}

double luminance(const Rgb& c) {
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

}  // namespace sim::maps::drawing
