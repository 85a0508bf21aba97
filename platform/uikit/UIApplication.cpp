#include "platform/uikit/UIApplication.h"

#include <algorithm>

#include "platform/uikit/UIWindow.h"

namespace uikit {

Class UIApplication::staticClass() {
    static Class cls = objc::registerClass("UIApplication", NSObject::staticClass(),
                                           objc::factoryFor<UIApplication>());
    return cls;
}

UIApplication* UIApplication::sharedApplication() {
    static objc::Ref<UIApplication> application = objc::make<UIApplication>();
    return application.get();
}

objc::Ref<NSArray> UIApplication::windows() const {
    std::lock_guard lock(mutex_);
    return NSArray::arrayWithObjects(windows_->objects());
}

void UIApplication::addWindow(UIWindow* window) {
    if (!window) return;
    std::lock_guard lock(mutex_);
    const auto& shown = windows_->objects();
    const bool already =
        std::any_of(shown.begin(), shown.end(), [&](const auto& w) { return w.get() == window; });
    if (!already) windows_->addObject(window);
}

void UIApplication::removeWindow(UIWindow* window) {
    std::lock_guard lock(mutex_);
    std::vector<objc::Ref<objc::Object>> kept;
    for (const auto& w : windows_->objects())
        if (w.get() != window) kept.push_back(w);
    windows_ = NSArray::arrayWithObjects(std::move(kept));
}

}  // namespace uikit
