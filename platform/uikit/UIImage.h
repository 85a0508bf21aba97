// UIImage: a bitmap with a scale (pixels per point) and an orientation, the turn or mirror
// that makes the stored pixels stand upright. `size` is in points with the orientation applied.
#pragma once

#include <cstdint>
#include <optional>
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

    // An image holding its own reference to the bitmap; none for no bitmap or a scale that is
    // not positive.
    static objc::Ref<UIImage> imageWithCGImage(
        CGImageRef image, CGFloat scale = 1, UIImageOrientation orientation = UIImageOrientationUp);
    // The image a PNG encoding holds, scale 1, upright; none when the bytes are no PNG this
    // decoder reads: sides above coregraphics::kMaxSurfaceSide pixels, or more pixels than
    // kMaxDecodedImagePixels, are refused from the header, before anything is decoded.
    static objc::Ref<UIImage> imageWithData(const NSData* data);

    CGImageRef CGImage() const noexcept { return image_.get(); }
    CGFloat scale() const noexcept { return scale_; }
    UIImageOrientation imageOrientation() const noexcept { return orientation_; }
    CGSize size() const noexcept;

    // Draws the image oriented and stretched to fill `rect` of the current image surface (its
    // top edge at the rect's minimum y), composited source-over. Nothing without a surface.
    void drawInRect(CGRect rect) const;

    std::string description() const override;

  private:
    CGImagePtr image_;
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientationUp;
};

// The most pixels a decoded image may have: 64 Mi (67,108,864, e.g. 8,192 × 8,192), whose
// bitmap as 32-bit pixels takes 256 MiB. Every operation on an image makes surfaces or copies
// of about that size, so a file of a few megabytes that declares a billion pixels would
// otherwise cost many gigabytes and many seconds before anything could refuse it.
inline constexpr std::uint64_t kMaxDecodedImagePixels = std::uint64_t{64} << 20;

// The sides a PNG's header declares, read from its first chunk without decoding anything; none
// when the bytes do not begin with a PNG signature and header chunk.
struct PNGDimensions {
    std::uint32_t width = 0, height = 0;
    // What imageWithData: decodes: each side at most coregraphics::kMaxSurfaceSide, and at most
    // kMaxDecodedImagePixels in all.
    bool decodable() const noexcept;
};
std::optional<PNGDimensions> pngDeclaredSize(const NSData* data);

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
