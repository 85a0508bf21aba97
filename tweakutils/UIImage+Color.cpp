#include "tweakutils/UIImage+Color.h"

#include <cmath>
#include <cstdint>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace UIImageColor {

namespace {

// The near-white ranges, minimum and maximum per colour sample, as raw sample values.
constexpr CGFloat kNearWhite[] = {222, 255, 222, 255, 222, 255};

CGFloat mainScreenScale() {
    return UIScreen::mainScreen()->scale();
}

// The scale of the screen showing the application's first window; the main screen's when there
// is no window.
CGFloat firstWindowScale() {
    auto windows = UIApplication::sharedApplication()->windows();
    auto* window = objc::cast<UIWindow>(windows->objectAtIndex(0));
    return window ? window->screen()->scale() : mainScreenScale();
}

CGRect boundsOf(CGSize size) {
    return CGRectMake(0, 0, size.width, size.height);
}

objc::Ref<UIImage> itself(const UIImage* self) {
    return objc::Ref<UIImage>::retain(const_cast<UIImage*>(self));
}

}  // namespace

bool isSameImage(const UIImage* self, const UIImage* other) {
    if (!self) return false;
    auto mine = UIImagePNGRepresentation(self);
    auto theirs = UIImagePNGRepresentation(other);
    return mine && theirs && mine->isEqual(theirs.get());
}

bool hasAlpha(const UIImage* self) {
    if (!self) return false;
    const std::uint32_t info = CGImageGetAlphaInfo(self->CGImage());
    return info - 1u < 4u;
}

objc::Ref<UIImage> removeWhiteColor(const UIImage* self) {
    if (!self) return nullptr;
    const CGSize size = self->size();
    uikit::ImageContextScope surface(size, false, mainScreenScale());
    CGImagePtr masked(CGImageCreateWithMaskingColors(self->CGImage(), kNearWhite));
    if (masked) {
        auto oriented =
            UIImage::imageWithCGImage(masked.get(), self->scale(), self->imageOrientation());
        oriented->drawInRect(boundsOf(size));
    }
    return UIGraphicsGetImageFromCurrentImageContext();
}

objc::Ref<UIImage> roundedImageWithRadius(const UIImage* self, CGFloat radius) {
    if (!self) return nullptr;
    // A radius that is no number rounds nothing off, as 0 does (its arcs would have no place).
    if (radius == 0 || std::isnan(radius)) return itself(self);
    // The path is built in units of the radius, so a tiny radius scales the user space by
    // itself and its inverse by the size over it, past what the drawing context accepts as a
    // transform it can invert (it then draws nothing: a transparent picture). Below a
    // thousandth of a pixel no rounding can be seen, so such a radius is that small and no
    // smaller: the picture stays, its corners imperceptibly rounded.
    constexpr CGFloat kSmallestRadius = 1e-3 / 16;  // points; a thousandth of a pixel at scale 16
    if (std::fabs(radius) < kSmallestRadius) radius = std::copysign(kSmallestRadius, radius);
    const CGSize size = self->size();
    const CGFloat w = size.width, h = size.height;
    uikit::ImageContextScope surface(size, false, firstWindowScale());
    CGContextRef c = surface.context();
    CGContextBeginPath(c);
    CGContextSaveGState(c);
    // In units of the radius the four corner arcs all have radius 1.
    CGContextScaleCTM(c, radius, radius);
    const CGFloat fw = w / radius, fh = h / radius;
    CGContextMoveToPoint(c, fw, fh / 2);
    CGContextAddArcToPoint(c, fw, fh, fw / 2, fh, 1);
    CGContextAddArcToPoint(c, 0, fh, 0, fh / 2, 1);
    CGContextAddArcToPoint(c, 0, 0, fw / 2, 0, 1);
    CGContextAddArcToPoint(c, fw, 0, fw, fh / 2, 1);
    CGContextRestoreGState(c);  // the scale goes, the path stays where it was built
    CGContextClosePath(c);
    CGContextClip(c);
    self->drawInRect(boundsOf(size));
    return UIGraphicsGetImageFromCurrentImageContext();
}

objc::Ref<UIImage> scaledToSize(const UIImage* self, CGSize size) {
    if (!self) return nullptr;
    uikit::ImageContextScope surface(size, false, 0);
    self->drawInRect(boundsOf(size));
    return UIGraphicsGetImageFromCurrentImageContext();
}

objc::Ref<UIImage> imageWithTint(const UIImage* self, const UIColor* tint) {
    if (!self) return nullptr;
    const CGSize size = self->size();
    CGImagePtr mask;
    {
        // The receiver drawn upside down: clipping to it below turns it upright again.
        uikit::ImageContextScope surface(size, false, mainScreenScale());
        CGContextRef c = surface.context();
        if (!c) return nullptr;
        CGContextTranslateCTM(c, 0, size.height);
        CGContextScaleCTM(c, 1, -1);
        self->drawInRect(boundsOf(size));
        mask.reset(CGBitmapContextCreateImage(c));
    }
    uikit::ImageContextScope surface(size, false, mainScreenScale());
    CGContextRef c = surface.context();
    self->drawInRect(boundsOf(size));
    CGContextClipToMask(c, boundsOf(size), mask.get());
    CGContextSetFillColorWithColor(c, tint ? tint->CGColor() : nullptr);
    UIRectFillUsingBlendMode(boundsOf(size), kCGBlendModeNormal);
    return UIGraphicsGetImageFromCurrentImageContext();
}

}  // namespace UIImageColor
