// Offscreen image surfaces, a stack per thread: begin one, draw into the current one, take its
// picture, end it. A surface's user space has its origin at the top-left, y down, one unit per
// point; its pixels are the point size times its scale.
#pragma once

#include "platform/coregraphics/CGContext.h"
#include "platform/objc/ref.h"

namespace uikit {

class UIImage;

// Begins a surface of `size` points at `scale` (0: the main screen's scale) and makes it the
// calling thread's current one; transparent at first unless opaque (then black, no alpha).
// When no surface can be made (a zero or negative side, a side above
// coregraphics::kMaxSurfaceSide pixels, a pixel count that does not fit, a scale that is no
// positive number) the surface is begun empty: there is then no current context and no
// picture, and UIGraphicsEndImageContext still ends it, so the surfaces below it stay as they
// were.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// Not opaque, scale 1.
void UIGraphicsBeginImageContext(CGSize size);
// The current surface's context; none without one (or for an empty surface).
CGContextRef UIGraphicsGetCurrentContext();
// A new upright image of the current surface's pixels at its scale; none without one.
objc::Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Ends and discards the current surface; nothing when the thread has none.
void UIGraphicsEndImageContext();

// Fills a rectangle of the current surface with its fill colour, normal or with a blend mode.
void UIRectFill(CGRect rect);
void UIRectFillUsingBlendMode(CGRect rect, CGBlendMode mode);

// Begins a surface and ends it when the scope closes, on every path.
class ImageContextScope {
  public:
    ImageContextScope(CGSize size, bool opaque, CGFloat scale) {
        UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
    }
    ~ImageContextScope() { UIGraphicsEndImageContext(); }
    ImageContextScope(const ImageContextScope&) = delete;
    ImageContextScope& operator=(const ImageContextScope&) = delete;
    CGContextRef context() const { return UIGraphicsGetCurrentContext(); }
};

}  // namespace uikit

using uikit::UIGraphicsBeginImageContext;
using uikit::UIGraphicsBeginImageContextWithOptions;
using uikit::UIGraphicsEndImageContext;
using uikit::UIGraphicsGetCurrentContext;
using uikit::UIGraphicsGetImageFromCurrentImageContext;
using uikit::UIRectFill;
using uikit::UIRectFillUsingBlendMode;
