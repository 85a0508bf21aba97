// UIImage(Color): comparing images, the alpha test, and four transforms (near-white removal,
// rounded corners, stretching, tinting). Written as the other categories are: free functions,
// the receiver first as `self`; a none receiver answers none or false.
//
// Every transform draws into a new transparent surface whose size is the receiver's size in
// points (scaledToSize: the given size) and answers an upright image of it. When that size has
// a zero (or negative) side, or its pixels would not fit a surface (a side above
// coregraphics::kMaxSurfaceSide pixels, a pixel count that overflows, a size that is no
// number), no surface can be made and the transform answers none. Every surface, bitmap and mask is
// released before it returns.
#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

namespace UIImageColor {

// isSameImage:: true exactly when both images have PNG encodings and they are equal byte for
// byte; false against none.
bool isSameImage(const UIImage* self, const UIImage* other);

// hasAlpha: true exactly for the bitmap alpha layouts 1 to 4 (premultiplied or straight alpha,
// last or first); false without alpha, with a skipped byte, and for an alpha-only bitmap.
bool hasAlpha(const UIImage* self);

// removeWhiteColor: the receiver at the main screen's scale with every pixel whose red, green
// and blue samples all lie from 222 to 255 fully transparent. The receiver's orientation is
// kept: the result shows the picture as the receiver does, upright. (The device's version draws
// the stored pixels unrotated into the oriented size, which distorts a turned image.) When the
// bitmap cannot be masked (an alpha-only bitmap), the result is transparent.
objc::Ref<UIImage> removeWhiteColor(const UIImage* self);

// roundedImageWithRadius:: the receiver, oriented, clipped to its bounds with each corner
// rounded by an arc of `radius` points; outside, transparent. The scale is that of the screen
// of the application's first window, or the main screen's when the application has no window
// (on the device that lookup fails). A radius of 0, or one that is no number, answers the
// receiver itself.
objc::Ref<UIImage> roundedImageWithRadius(const UIImage* self, CGFloat radius);

// scaledToSize:: the receiver, oriented, stretched on each axis to `size`, at the main
// screen's scale.
objc::Ref<UIImage> scaledToSize(const UIImage* self, CGSize size);

// imageWithTint:: the receiver, upright, with the tint painted over it source-over, the tint's
// alpha multiplied at each pixel by the receiver's alpha there; at the main screen's scale.
objc::Ref<UIImage> imageWithTint(const UIImage* self, const UIColor* tint);

}  // namespace UIImageColor
