/*
 * Keeps a window's chosen screen under a mutex and joins the window to the shared application when
 * it is shown.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/UIApplication.h"

namespace uikit {

Class UIWindow::staticClass() {
    static Class cls =
        objc::registerClass("UIWindow", NSObject::staticClass(), objc::factoryFor<UIWindow>());
    return cls;
}

UIScreen* UIWindow::screen() const {
    // Held across both the test and the read, so setScreen cannot swap the reference between them.
    std::lock_guard lock(mutex_);
    return screen_ ? screen_.get() : UIScreen::mainScreen();
}

void UIWindow::setScreen(UIScreen* screen) {
    std::lock_guard lock(mutex_);
    screen_ = objc::Ref<UIScreen>::retain(screen);
}

void UIWindow::makeKeyAndVisible() {
    UIApplication::sharedApplication()->addWindow(this);
}

}  // namespace uikit
