// UIWindow: a window of the application and the screen that shows it (the main screen unless
// set otherwise).
#pragma once

#include <mutex>

#include "platform/objc/nsobject.h"
#include "platform/uikit/UIScreen.h"

namespace uikit {

class UIWindow : public objc::NSObject {
  public:
    static Class staticClass();
    explicit UIWindow(Class cls = staticClass()) : NSObject(cls) {}

    UIScreen* screen() const;
    void setScreen(UIScreen* screen);
    // Shows the window: it joins the application's windows (once).
    void makeKeyAndVisible();

  private:
    mutable std::mutex mutex_;
    objc::Ref<UIScreen> screen_;
};

}  // namespace uikit

using uikit::UIWindow;
