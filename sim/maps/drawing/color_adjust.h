// The colour operations of the Google Maps style format's stylers. Where the format publishes
// no formula, these are the ones the map uses (the README lists them):
//   lightness L (-100...100, a = L/100): each component c becomes c*(1+a) when a < 0 (towards
//       black) and c + (1-c)*a when a > 0 (towards white).
//   saturation S (-100...100, a = S/100): the HSL saturation s becomes s*(1+a) when a < 0 and
//       s + (1-s)*a when a > 0; hue and HSL lightness stay.
//   hue H ("#rrggbb"): the colour takes H's HSL hue, keeping its own saturation and lightness
//       (a grey hue colour, having no hue, changes nothing).
//   gamma G (0.01...10): the HSL lightness l becomes l^(1/G), so G > 1 lightens, G < 1 darkens,
//       and black and white stay.
//   invert_lightness: the HSL lightness l becomes 1 - l; hue and saturation stay.
// Values beyond their range count as the end of the range.
#pragma once

#include "sim/maps/drawing/map_palette.h"

namespace sim::maps::drawing {

struct Hsl {
    double hue = 0;  // degrees, 0...360
    double saturation = 0;
    double lightness = 0;
};

Hsl hslFromRgb(const Rgb& colour);
Rgb rgbFromHsl(const Hsl& colour);

Rgb withLightness(const Rgb& colour, double lightness);
Rgb withSaturation(const Rgb& colour, double saturation);
Rgb withHue(const Rgb& colour, const Rgb& hue);
Rgb withGamma(const Rgb& colour, double gamma);
Rgb withInvertedLightness(const Rgb& colour);

}  // namespace sim::maps::drawing
