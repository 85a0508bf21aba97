/*
 * Adjusts one property of an RGB colour whose components run from 0 to 1. Saturation, hue, gamma
 * and inverted lightness convert to HSL, change one value and convert back. Lightness skips that
 * trip and moves the three components directly.
 */
#include "sim/maps/drawing/color_adjust.h"

#include <algorithm>
#include <cmath>

namespace sim::maps::drawing {

namespace {

// -100...100 as -1...1; the move of `value` (0...1) towards 0 or 1 by that share.
double towards(double value, double percent) {
    double amount = std::clamp(percent, -100.0, 100.0) / 100;
    return amount < 0 ? value * (1 + amount) : value + (1 - value) * amount;
}

// One component at t, a fraction of a turn: it rises from p to q in the first sixth, holds q until
// a half and is back at p by two thirds. Callers shift the hue by at most a third, so one turn's
// correction is enough.
double hueComponent(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

Hsl hslFromRgb(const Rgb& c) {
    double high = std::max({c.red, c.green, c.blue});
    double low = std::min({c.red, c.green, c.blue});
    Hsl result;
    result.lightness = (high + low) / 2;
    double spread = high - low;
    // A grey leaves here with hue and saturation 0, which also keeps the divisions below from
    // dividing by zero.
    if (spread <= 0) return result;
    result.saturation = result.lightness > 0.5 ? spread / (2 - high - low) : spread / (high + low);
    double hue;
    if (high == c.red) {
        // The 6 keeps the hue from going negative: red 1, green 0, blue 0.5 gives -0.5 + 6 = 5.5,
        // so 330 degrees.
        hue = (c.green - c.blue) / spread + (c.green < c.blue ? 6 : 0);
    } else if (high == c.green) {
        hue = (c.blue - c.red) / spread + 2;
    } else {
        hue = (c.red - c.green) / spread + 4;
    }
    result.hue = hue * 60;
    return result;
}

Rgb rgbFromHsl(const Hsl& c) {
    double s = std::clamp(c.saturation, 0.0, 1.0);
    double l = std::clamp(c.lightness, 0.0, 1.0);
    if (s == 0) return {l, l, l};
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    double h = std::fmod(c.hue, 360.0) / 360;
    if (h < 0) h += 1;
    return {hueComponent(p, q, h + 1.0 / 3), hueComponent(p, q, h),
            hueComponent(p, q, h - 1.0 / 3)};
}

Rgb withLightness(const Rgb& c, double lightness) {
    return {towards(c.red, lightness), towards(c.green, lightness), towards(c.blue, lightness)};
}

Rgb withSaturation(const Rgb& c, double saturation) {
    Hsl hsl = hslFromRgb(c);
    hsl.saturation = towards(hsl.saturation, saturation);
    return rgbFromHsl(hsl);
}

Rgb withHue(const Rgb& c, const Rgb& hue) {
    Hsl from = hslFromRgb(hue);
    // A grey's stored hue is 0, which is red, so copying it would tint the colour.
    if (from.saturation == 0) return c;
    Hsl hsl = hslFromRgb(c);
    hsl.hue = from.hue;
    return rgbFromHsl(hsl);
}

Rgb withGamma(const Rgb& c, double gamma) {
    Hsl hsl = hslFromRgb(c);
    // The lower bound keeps the divisor above zero; lightness 0.25 at gamma 2 becomes 0.5.
    hsl.lightness = std::pow(hsl.lightness, 1 / std::clamp(gamma, 0.01, 10.0));
    return rgbFromHsl(hsl);
}

Rgb withInvertedLightness(const Rgb& c) {
    Hsl hsl = hslFromRgb(c);
    hsl.lightness = 1 - hsl.lightness;
    return rgbFromHsl(hsl);
}

}  // namespace sim::maps::drawing
