#include "platform/uikit/UIGraphics.h"

#include <cmath>
#include <vector>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

namespace uikit {

namespace {

struct Surface {
    CGContextPtr context;  // none for an empty surface
    CGFloat scale = 1;
};

// Each thread's stack of surfaces; the last is the current one.
thread_local std::vector<Surface> surfaces;

// The pixels along one side: the points times the scale, rounded up (a whisker of rounding
// error does not add a pixel); 0 when it is no usable size.
long pixelsFor(CGFloat points, CGFloat scale) {
    const double pixels = points * scale;
    constexpr auto most = static_cast<double>(coregraphics::kMaxSurfaceSide);
    if (!std::isfinite(pixels) || pixels <= 0 || pixels > most + 1e-6) return 0;
    return static_cast<long>(std::ceil(pixels - 1e-6));
}

}  // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    if (scale == 0) scale = UIScreen::mainScreen()->scale();
    Surface surface;
    surface.scale = scale;
    const long width = std::isfinite(scale) && scale > 0 ? pixelsFor(size.width, scale) : 0;
    const long height = std::isfinite(scale) && scale > 0 ? pixelsFor(size.height, scale) : 0;
    if (width > 0 && height > 0) {
        const std::uint32_t layout =
            (opaque ? kCGImageAlphaNoneSkipLast : kCGImageAlphaPremultipliedLast) |
            kCGBitmapByteOrder32Big;
        surface.context.reset(CGBitmapContextCreate(nullptr, static_cast<std::size_t>(width),
                                                    static_cast<std::size_t>(height), 8, 0,
                                                    CGColorSpaceCreateDeviceRGB(), layout));
    }
    if (surface.context) {
        // Points, top-left origin, y down: (x, y) lands at pixel (scale·x, scale·y) from the top.
        CGContextTranslateCTM(surface.context.get(), 0, static_cast<CGFloat>(height));
        CGContextScaleCTM(surface.context.get(), scale, -scale);
    }
    surfaces.push_back(std::move(surface));
}

void UIGraphicsBeginImageContext(CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
}

CGContextRef UIGraphicsGetCurrentContext() {
    return surfaces.empty() ? nullptr : surfaces.back().context.get();
}

objc::Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    if (surfaces.empty() || !surfaces.back().context) return nullptr;
    CGImagePtr pixels(CGBitmapContextCreateImage(surfaces.back().context.get()));
    return UIImage::imageWithCGImage(pixels.get(), surfaces.back().scale, UIImageOrientationUp);
}

void UIGraphicsEndImageContext() {
    if (!surfaces.empty()) surfaces.pop_back();
}

void UIRectFill(CGRect rect) {
    CGContextFillRect(UIGraphicsGetCurrentContext(), rect);
}

void UIRectFillUsingBlendMode(CGRect rect, CGBlendMode mode) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextFillRect(c, rect);
    CGContextRestoreGState(c);
}

// setFill belongs to UIColor but is about the current image surface, so it lives here.
void UIColor::setFill() const {
    CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), CGColor());
}

}  // namespace uikit
