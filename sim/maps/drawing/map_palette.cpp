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

Rgb hex(std::string_view text) {
    return *rgbFromHex(text);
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
    return {"day",          hex("#f2efe9"), hex("#aad3f5"), hex("#c5e8c5"), hex("#fcd27b"),
            hex("#e3a94f"), hex("#ffffff"), hex("#d8d2c4"), hex("#ffffff"), hex("#e2ddd3"),
            hex("#8e949c"), hex("#5b7fbf"), hex("#ffffff"), hex("#4d4d4d")};
}

MapPalette nightPalette() {
    return {"night",        hex("#1c2330"), hex("#0d1a2b"), hex("#1d3327"), hex("#6e5c3c"),
            hex("#3a3021"), hex("#3a4350"), hex("#222a36"), hex("#2d3543"), hex("#1f2631"),
            hex("#4c5563"), hex("#7a6a9c"), hex("#262e3b"), hex("#c5cad2")};
}

MapPalette highContrastDrivingPalette() {
    return {"high-contrast driving", hex("#0f1318"), hex("#0b2136"), hex("#13251a"), hex("#ffd400"),
            hex("#000000"),          hex("#f0f0f0"), hex("#000000"), hex("#b8b8b8"), hex("#000000"),
            hex("#6f7782"),          hex("#ffffff"), hex("#000000"), hex("#ffffff")};
}

}  // namespace sim::maps::drawing
