// UIImage: a bitmap with a scale (pixels per point) and an orientation, the turn or mirror
// that makes the stored pixels stand upright. `size` is in points with the orientation applied.
#pragma once

#include <string>

#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/NSData.h"
#include "platform/objc/nsobject.h"

namespace uikit {

enum UIImageOrientation : int {
    UIImageOrientationUp = 0,
    UIImageOrientationDown,
    UIImageOrientationLeft,   // stored turned a quarter clockwise: shown turned back
    UIImageOrientationRight,  // stored turned a quarter counter-clockwise
    UIImageOrientationUpMirrored,
    UIImageOrientationDownMirrored,
    UIImageOrientationLeftMirrored,
    UIImageOrientationRightMirrored,
};

class UIImage : public objc::NSObject {
  public:
    static Class staticClass();
    explicit UIImage(Class cls = staticClass()) : NSObject(cls) {}
    ~UIImage() override;

    // An image holding its own reference to the bitmap; none for no bitmap or a scale that is
    // not positive.
    static objc::Ref<UIImage> imageWithCGImage(
        CGImageRef image, CGFloat scale = 1, UIImageOrientation orientation = UIImageOrientationUp);
    // The image a PNG encoding holds, scale 1, upright; none when the bytes are no PNG this
    // decoder reads (sides above 32,767 pixels included).
    static objc::Ref<UIImage> imageWithData(const NSData* data);

    CGImageRef CGImage() const noexcept { return image_; }
    CGFloat scale() const noexcept { return scale_; }
    UIImageOrientation imageOrientation() const noexcept { return orientation_; }
    CGSize size() const noexcept;

    // Draws the image oriented and stretched to fill `rect` of the current image surface (its
    // top edge at the rect's minimum y), composited source-over. Nothing without a surface.
    void drawInRect(CGRect rect) const;

    std::string description() const override;

  private:
    CGImageRef image_ = nullptr;  // one reference, given up by the destructor
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientationUp;
};

// The image's bitmap as PNG bytes; none for no image or no bitmap. Equal pixels and layout give
// equal bytes: nothing else (no time, no text) is written. Scale and orientation are not
// recorded, as on the device.
objc::Ref<NSData> UIImagePNGRepresentation(const UIImage* image);

}  // namespace uikit

using uikit::UIImage;
using uikit::UIImageOrientation;
using uikit::UIImagePNGRepresentation;
using uikit::UIImageOrientationUp;
using uikit::UIImageOrientationDown;
using uikit::UIImageOrientationLeft;
using uikit::UIImageOrientationRight;
using uikit::UIImageOrientationUpMirrored;
using uikit::UIImageOrientationDownMirrored;
using uikit::UIImageOrientationLeftMirrored;
using uikit::UIImageOrientationRightMirrored;
