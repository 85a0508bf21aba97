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

MapPalette dayPalette() {
    return {"day",         rgb(0xf2efe9), rgb(0xaad3f5), rgb(0xc5e8c5), rgb(0xfcd27b),
            rgb(0xe3a94f), rgb(0xffffff), rgb(0xd8d2c4), rgb(0xffffff), rgb(0xe2ddd3),
            rgb(0x8e949c), rgb(0x5b7fbf), rgb(0xffffff), rgb(0x4d4d4d)};
}

MapPalette nightPalette() {
    return {"night",       rgb(0x1c2330), rgb(0x0d1a2b), rgb(0x1d3327), rgb(0x6e5c3c),
            rgb(0x3a3021), rgb(0x3a4350), rgb(0x222a36), rgb(0x2d3543), rgb(0x1f2631),
            rgb(0x4c5563), rgb(0x7a6a9c), rgb(0x262e3b), rgb(0xc5cad2)};
}

MapPalette highContrastDrivingPalette() {
    return {"high-contrast driving", rgb(0x0f1318), rgb(0x0b2136), rgb(0x13251a), rgb(0xffd400),
            rgb(0x000000),           rgb(0xf0f0f0), rgb(0x000000), rgb(0xb8b8b8), rgb(0x000000),
            rgb(0x6f7782),           rgb(0xffffff), rgb(0x000000), rgb(0xffffff)};
}

}  // namespace sim::maps::drawing
