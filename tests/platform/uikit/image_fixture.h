// Reading an image's pixels back for exact checks.
#pragma once

#include "platform/uikit/UIImage.h"
#include "tests/platform/coregraphics/bitmap_fixture.h"

namespace uitest {

// The bitmap's pixels copied 1:1 into a premultiplied RGBA canvas.
inline cgtest::Canvas pixelsOf(CGImageRef image) {
    cgtest::Canvas canvas(CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextSetBlendMode(canvas.get(), kCGBlendModeCopy);
    CGContextDrawImage(
        canvas.get(),
        CGRectMake(0, 0, static_cast<CGFloat>(canvas.width), static_cast<CGFloat>(canvas.height)),
        image);
    return canvas;
}
inline cgtest::Canvas pixelsOf(const UIImage* image) {
    return pixelsOf(image->CGImage());
}

inline objc::Ref<UIImage> imageOf(const cgtest::Image& bitmap, CGFloat scale = 1,
                                  UIImageOrientation orientation = UIImageOrientationUp) {
    return UIImage::imageWithCGImage(bitmap.get(), scale, orientation);
}

}  // namespace uitest
