#include "tweakutils/UIColor+Kestrane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/foundation/NSScanner.h"

namespace UIColorKestrane {

namespace {

struct RGBA {
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;
};

// The RGB form without consulting whether it could be given: what is not given stays 0.
RGBA rgbaOf(const UIColor* color) {
    RGBA c;
    if (color) color->getRed(&c.red, &c.green, &c.blue, &c.alpha);
    return c;
}

objc::Ref<UIColor> itself(const UIColor* self) {
    return objc::Ref<UIColor>::retain(const_cast<UIColor*>(self));
}

// component × 255 truncated toward zero into a signed 32-bit integer, as the device's
// conversion does it: saturating at the type's ends, and 0 for a value that is not a number.
std::int32_t byteValue(CGFloat component) {
    const double scaled = component * 255;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

}  // namespace

objc::Ref<UIColor> inverseColor(const UIColor* self) {
    if (!self) return nullptr;
    const RGBA c = rgbaOf(self);
    return UIColor::colorWithRed(1 - c.red, 1 - c.green, 1 - c.blue, c.alpha);
}

objc::Ref<UIColor> midColorFrom(const UIColor* self, const UIColor* other) {
    if (!self) return nullptr;
    if (CGColorGetNumberOfComponents(self->CGColor()) < 2) return itself(self);
    const RGBA a = rgbaOf(self);
    const RGBA b = rgbaOf(other);
    return UIColor::colorWithRed((a.red + b.red) * 0.5, (a.green + b.green) * 0.5,
                                 (a.blue + b.blue) * 0.5, (a.alpha + b.alpha) * 0.5);
}

objc::Ref<UIColor> offsetColor(const UIColor* self) {
    if (!self) return nullptr;
    return midColorFrom(self, isLightColor(self) ? UIColor::blackColor() : UIColor::whiteColor());
}

objc::Ref<UIColor> lighterColor(const UIColor* self) {
    CGFloat hue, saturation, brightness, alpha;
    if (!self || !self->getHue(&hue, &saturation, &brightness, &alpha)) return nullptr;
    // Black has no brightness to multiply; it starts from a dark grey instead.
    if (kx_hexStringFromColor(self)->utf8() == "#000000") brightness = 0.06;
    return UIColor::colorWithHue(hue, saturation, std::min(brightness * 1.3, 1.0), alpha);
}

objc::Ref<UIColor> darkerColor(const UIColor* self) {
    CGFloat hue, saturation, brightness, alpha;
    if (!self || !self->getHue(&hue, &saturation, &brightness, &alpha)) return nullptr;
    return UIColor::colorWithHue(hue, saturation, brightness * 0.75, alpha);
}

bool isLightColor(const UIColor* self) {
    if (!self) return false;
    CGFloat grey = 0;
    CGColorRef color = self->CGColor();
    if (CGColorSpaceGetModel(CGColorGetColorSpace(color)) == kCGColorSpaceModelRGB) {
        const CGFloat* c = CGColorGetComponents(color);
        grey = (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
    } else {
        self->getWhite(&grey, nullptr);
    }
    return grey >= kLightGreyLevel;
}

objc::Ref<UIColor> kx_colorFromHexString(const NSString* text) {
    std::uint32_t number = 0;
    // The scanner starts after the first character, and never beyond the end of the text.
    if (text && text->length() > 0) {
        auto scanner = NSScanner::scannerWithString(text);
        scanner->setScanLocation(1);
        scanner->scanHexInt(&number);
    }
    return UIColor::colorWithRed(((number >> 16) & 0xFF) / 255.0, ((number >> 8) & 0xFF) / 255.0,
                                 (number & 0xFF) / 255.0, 1.0);
}

objc::Ref<NSString> kx_hexStringFromColor(const UIColor* color) {
    if (!color) return nullptr;
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;
    if (!color->getRed(&red, &green, &blue, &alpha)) {
        CGFloat white;
        if (color->getWhite(&white, &alpha)) red = green = blue = white;
    }
    return NSString::stringWithFormat("#%02X%02X%02X", byteValue(red), byteValue(green),
                                      byteValue(blue));
}

}  // namespace UIColorKestrane
