/*
 * Wraps a bitmap with a scale and an orientation, and draws it upright into the thread's current
 * image surface. The stored pixels are not changed: size swaps the sides for quarter turns, and
 * drawInRect expresses the orientation as transforms on the context. Both rely on imageWithCGImage
 * having refused a scale that is zero, negative or not finite.
 */
#include "platform/uikit/UIImage.h"

#include <cmath>

#include "platform/foundation/Format.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {

namespace {

bool turnsAQuarter(UIImageOrientation o) {
    return o == UIImageOrientationLeft || o == UIImageOrientationRight ||
           o == UIImageOrientationLeftMirrored || o == UIImageOrientationRightMirrored;
}

// Exact quarter turns: sines and cosines of 0 and ±1, so whole-pixel placement stays exact.
void rotateByQuarters(CGContextRef c, int quarters) {
    static constexpr CGFloat cosines[] = {1, 0, -1, 0}, sines[] = {0, 1, 0, -1};
    // C++ remainders keep the sign, so 4 is added before the second one: -1 becomes 3, with cosine
    // 0 and sine -1.
    const int q = ((quarters % 4) + 4) % 4;
    CGContextConcatCTM(c, {cosines[q], sines[q], -sines[q], cosines[q], 0, 0});
}

}  // namespace

Class UIImage::staticClass() {
    static Class cls =
        objc::registerClass("UIImage", NSObject::staticClass(), objc::factoryFor<UIImage>());
    return cls;
}

objc::Ref<UIImage> UIImage::imageWithCGImage(CGImageRef image, CGFloat scale,
                                             UIImageOrientation orientation) {
    // Written as a negated comparison so that NaN is refused too.
    if (!image || !(scale > 0) || !std::isfinite(scale)) return nullptr;
    auto result = objc::make<UIImage>();
    // image_ releases its bitmap when it goes, so it needs a reference of its own beside the
    // caller's.
    result->image_.reset(CGImageRetain(image));
    result->scale_ = scale;
    result->orientation_ = orientation;
    return result;
}

CGSize UIImage::size() const noexcept {
    // A 200 by 100 pixel bitmap at scale 2 is 100 by 50 points, or 50 by 100 when turned a
    // quarter.
    const CGFloat w = static_cast<CGFloat>(CGImageGetWidth(image_.get())) / scale_;
    const CGFloat h = static_cast<CGFloat>(CGImageGetHeight(image_.get())) / scale_;
    return turnsAQuarter(orientation_) ? CGSizeMake(h, w) : CGSizeMake(w, h);
}

void UIImage::drawInRect(CGRect rect) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || !image_) return;
    const CGFloat w = rect.size.width, h = rect.size.height;
    CGContextSaveGState(c);
    // The surface's user space has y down; within the rect, make y grow up from its bottom
    // edge, where bitmaps are drawn first row at the top.
    CGContextTranslateCTM(c, rect.origin.x, rect.origin.y + h);
    CGContextScaleCTM(c, 1, -1);
    switch (orientation_) {
        case UIImageOrientationDown:
        case UIImageOrientationDownMirrored:
            // The transform added last acts on the bitmap first. Each rotation about the origin
            // swings the bitmap out of the rect, and the translation before it brings it back.
            CGContextTranslateCTM(c, w, h);
            rotateByQuarters(c, 2);
            break;
        case UIImageOrientationLeft:
        case UIImageOrientationLeftMirrored:
            CGContextTranslateCTM(c, w, 0);
            rotateByQuarters(c, 1);
            break;
        case UIImageOrientationRight:
        case UIImageOrientationRightMirrored:
            CGContextTranslateCTM(c, 0, h);
            rotateByQuarters(c, -1);
            break;
        default:
            break;
    }
    // Mirroring is added after the turn, so it acts along the bitmap's own x axis. After a quarter
    // turn that side measures h, not w.
    switch (orientation_) {
        case UIImageOrientationUpMirrored:
        case UIImageOrientationDownMirrored:
            CGContextTranslateCTM(c, w, 0);
            CGContextScaleCTM(c, -1, 1);
            break;
        case UIImageOrientationLeftMirrored:
        case UIImageOrientationRightMirrored:
            CGContextTranslateCTM(c, h, 0);
            CGContextScaleCTM(c, -1, 1);
            break;
        default:
            break;
    }
    // The bitmap is drawn in its own unturned frame, so a quarter turn needs the rect's sides
    // swapped.
    const CGRect drawn =
        turnsAQuarter(orientation_) ? CGRectMake(0, 0, h, w) : CGRectMake(0, 0, w, h);
    // Replaces any blend mode the caller set; the restore below brings it back.
    CGContextSetBlendMode(c, kCGBlendModeNormal);
    CGContextDrawImage(c, drawn, image_.get());
    CGContextRestoreGState(c);
}

std::string UIImage::description() const {
    const CGSize s = size();
    return foundation::format("<UIImage: %p> size {%g, %g} orientation %d scale %g",
                              static_cast<const objc::Object*>(this), s.width, s.height,
                              static_cast<int>(orientation_), scale_);
}

}  // namespace uikit
