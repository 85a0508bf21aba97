#include "tweakutils/UIColor+Kestrane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/PremultipliedRows.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSScanner.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "tweakutils/detail/MainColours.h"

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

// ---- Colours and images ----

namespace UIColorKestrane {

namespace {

// A premultiplied RGBA bitmap in `space` over `pixels` (width × height × 4 bytes, zero).
CGContextPtr bitmapOver(std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height,
                        CGColorSpaceRef space) {
    return CGContextPtr(
        CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, space,
                              kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big));
}

struct SamplingLevel {
    float side, spread, separation;
};

SamplingLevel samplingLevel(std::int32_t detail) {
    if (detail == 0) return {4, 1, 100};
    if (detail == 2) return {100, 10, 20};
    return {10, 2, 60};
}

// The image's pixels at full size, premultiplied RGBA rows of width × 4 bytes in memory order:
// what a copy-mode draw into a full-size premultiplied RGBA bitmap gives, read straight from
// the image's own bytes (a grey image through device RGB). No bitmap is drawn, so an image of
// any size the platform holds is read, and one already in that layout is not copied at all.
coregraphics::PremultipliedRows fullSizeRows(const UIImage* image) {
    return coregraphics::PremultipliedRows(image ? image->CGImage() : nullptr);
}

}  // namespace

objc::Ref<NSDictionary> mainColoursInImage(const UIImage* image, std::int32_t detail) {
    const SamplingLevel level = samplingLevel(detail);
    const auto side = static_cast<std::size_t>(level.side);
    std::vector<std::uint8_t> pixels(side * side * 4, 0);
    if (CGContextPtr context = bitmapOver(pixels, side, side, CGColorSpaceCreateDeviceRGB())) {
        CGContextDrawImage(context.get(), CGRectMake(0, 0, level.side, level.side),
                           image ? image->CGImage() : nullptr);
    }
    const auto kept =
        detail::keptTriples(pixels.data(), side * side, static_cast<int>(level.spread),
                            static_cast<int>(level.separation));
    float total = 0;
    for (const auto& triple : kept) total += static_cast<float>(triple.count);
    auto result = NSMutableDictionary::dictionary();
    for (const auto& triple : kept) {
        auto colour = UIColor::colorWithRed(static_cast<float>(triple.red) / 255.0f,
                                            static_cast<float>(triple.green) / 255.0f,
                                            static_cast<float>(triple.blue) / 255.0f, 1.0);
        const float share = static_cast<float>(triple.count) / total;
        result->setObject(NSNumber::numberWithDouble(share), colour.get());
    }
    return result;
}

objc::Ref<UIColor> averageColorForImage(const UIImage* image) {
    std::vector<std::uint8_t> pixel(4, 0);
    if (CGContextPtr context = bitmapOver(pixel, 1, 1, CGColorSpaceCreateDeviceRGB()))
        CGContextDrawImage(context.get(), CGRectMake(0, 0, 1, 1),
                           image ? image->CGImage() : nullptr);
    const double r = pixel[0], g = pixel[1], b = pixel[2], a = pixel[3];
    // The bytes are premultiplied: dividing by alpha's byte gives the colour back.
    if (a > 0) return UIColor::colorWithRed(r / a, g / a, b / a, a / 255);
    return UIColor::colorWithRed(r / 255, g / 255, b / 255, 0);
}

bool imageIsLightColor(const UIImage* image) {
    coregraphics::PremultipliedRows rows = fullSizeRows(image);
    for (std::size_t y = 0; y < rows.height(); ++y) {
        const std::uint8_t* pixel = rows.row(y);
        for (std::size_t x = 0; x < rows.width(); ++x, pixel += 4) {
            const float red = static_cast<float>(pixel[0]) / 255.0f;
            const float green = static_cast<float>(pixel[1]) / 255.0f;
            const float blue = static_cast<float>(pixel[2]) / 255.0f;
            const float alpha = static_cast<float>(pixel[3]) / 255.0f;
            auto hex = NSString::string(foundation::format(
                "#%02lX%02lX%02lX%02lX", std::lround(red * 255.0f), std::lround(green * 255.0f),
                std::lround(blue * 255.0f), std::lround(alpha * 255.0f)));
            NSLog("%@ red: %f green: %f, blue:%f alpha: %f HEX:%@", image, static_cast<double>(red),
                  static_cast<double>(green), static_cast<double>(blue), static_cast<double>(alpha),
                  hex);
            if (!isLightColor(UIColor::colorWithRed(red, green, blue, alpha).get())) return false;
        }
    }
    return true;
}

bool imageIsAllWhite(const UIImage* image) {
    coregraphics::PremultipliedRows rows = fullSizeRows(image);
    // Each row is compared a block at a time against a block of white, which memcmp does at
    // full speed.
    static const std::vector<std::uint8_t> white(4096, 255);
    const std::size_t rowBytes = rows.width() * 4;
    for (std::size_t y = 0; y < rows.height(); ++y) {
        const std::uint8_t* bytes = rows.row(y);
        for (std::size_t at = 0; at < rowBytes; at += white.size()) {
            const std::size_t length = std::min(white.size(), rowBytes - at);
            if (std::memcmp(bytes + at, white.data(), length) != 0) return false;
        }
    }
    return true;
}

objc::Ref<UIImage> imageWithColor(const UIColor* color, CGRect bounds) {
    uikit::ImageContextScope surface(bounds.size, false, UIScreen::mainScreen()->scale());
    if (color) color->setFill();
    UIRectFill(bounds);
    return UIGraphicsGetImageFromCurrentImageContext();
}

objc::Ref<UIImage> thumbnailWithSize(const UIColor* self, CGSize size) {
    if (!self) return nullptr;
    uikit::ImageContextScope surface(size, false, 1);
    CGContextSetFillColorWithColor(surface.context(), self->CGColor());
    CGContextFillRect(surface.context(), CGRectMake(0, 0, size.width, size.height));
    return UIGraphicsGetImageFromCurrentImageContext();
}

}  // namespace UIColorKestrane
