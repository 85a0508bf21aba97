// UIScreen: the device's screen and its scale, the pixels per point of every image surface
// begun with scale 0. The scale is a setting of this stand-in: $DUSKVEIL_SCREEN_SCALE when it
// holds a positive number, else 2; setScale changes it for the whole process.
#pragma once

#include <atomic>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/objc/nsobject.h"

namespace uikit {

class UIScreen : public objc::NSObject {
  public:
    static Class staticClass();
    explicit UIScreen(Class cls = staticClass());

    static UIScreen* mainScreen();

    CGFloat scale() const noexcept { return scale_.load(std::memory_order_relaxed); }
    // Ignores a scale that is not a positive finite number.
    void setScale(CGFloat scale) noexcept;

  private:
    std::atomic<CGFloat> scale_;
};

}  // namespace uikit

using uikit::UIScreen;
