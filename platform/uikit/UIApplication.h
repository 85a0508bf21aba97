// UIApplication: the process's application object and its windows.
#pragma once

#include <mutex>

#include "platform/foundation/NSArray.h"
#include "platform/objc/nsobject.h"

namespace uikit {

class UIWindow;

class UIApplication : public objc::NSObject {
  public:
    static Class staticClass();
    explicit UIApplication(Class cls = staticClass()) : NSObject(cls) {}

    static UIApplication* sharedApplication();

    // The windows shown so far, in the order they were first shown: a new array, a snapshot.
    objc::Ref<NSArray> windows() const;
    // A window joins the windows once; UIWindow::makeKeyAndVisible calls this.
    void addWindow(UIWindow* window);
    // Takes a window away (for tests and for a window that closes).
    void removeWindow(UIWindow* window);

  private:
    mutable std::mutex mutex_;
    objc::Ref<NSArray> windows_ = NSArray::array();
};

}  // namespace uikit

using uikit::UIApplication;
