/*
 * Builds the dark values the map replacements hand out: a style parsed afresh per call through a
 * cached class, and a renamed scheme.
 */
#include "injector/night_builders.h"

#include <atomic>

#include "injector/Duskveil.h"
#include "injector/night_style.h"
#include "platform/foundation/NSString.h"
#include "platform/objc/class_method.h"

namespace duskveil {

objc::Ref<objc::Object> buildNightStyle() {
    Class styleClass = nightModeState.mapStyleClass.load(std::memory_order_relaxed);
    if (!styleClass) {
        // Two threads that both find it empty both look it up and store the same class.
        styleClass = objc_getClass(kMapStyleClassName);
        nightModeState.mapStyleClass.store(styleClass, std::memory_order_relaxed);
    }
    // With no error output passed, a rejected document shows only as an empty result.
    id* noErrorOutput = nullptr;
    return objc::sendToClass<objc::Ref<objc::Object>>(
        styleClass, "styleWithJSONString:error:", NSString::string(NightStyleJSON), noErrorOutput);
}

objc::Ref<objc::Object> nightScheme(objc::Object* scheme) {
    auto* text = objc::cast<NSString>(scheme);
    if (!text) return objc::Ref<objc::Object>::retain(scheme);
    // "a.daylight" becomes "a.nightlight"; a name setMapScheme already converted holds no ".day",
    // so mapScheme's second pass leaves it unchanged.
    return text->stringByReplacingOccurrencesOfString(".day", ".night");
}

}  // namespace duskveil
