/*
 * Holds the main screen, built on first use, and its scale, which starts from the environment and
 * can be changed later through setScale.
 */
#include "platform/uikit/UIScreen.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace uikit {

namespace {
CGFloat initialScale() {
    if (const char* text = std::getenv("DUSKVEIL_SCREEN_SCALE")) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // The whole text must be a usable number: "3" gives 3, while "3x", "0" and "inf" fall
        // through to 2.
        if (end != text && *end == '\0' && std::isfinite(value) && value > 0) return value;
    }
    return 2;
}
}  // namespace

Class UIScreen::staticClass() {
    static Class cls =
        objc::registerClass("UIScreen", NSObject::staticClass(), objc::factoryFor<UIScreen>());
    return cls;
}

UIScreen::UIScreen(Class cls) : NSObject(cls), scale_(initialScale()) {}

UIScreen* UIScreen::mainScreen() {
    static objc::Ref<UIScreen> screen = objc::make<UIScreen>();
    return screen.get();
}

void UIScreen::setScale(CGFloat scale) noexcept {
    if (std::isfinite(scale) && scale > 0) scale_.store(scale, std::memory_order_relaxed);
}

}  // namespace uikit
