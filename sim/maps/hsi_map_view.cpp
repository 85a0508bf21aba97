/*
 * Registers HSIMapView with the Objective-C runtime and implements its scheme getter and setter,
 * which record each call before touching scheme_. Both reach the string under the object's mutex.
 */
#include "sim/maps/hsi_map_view.h"

namespace sim::maps {

struct HSIMapViewMethods {
    static objc::Ref<objc::Object> mapScheme(id self, SEL) {
        auto* view = static_cast<HSIMapView*>(self);
        view->record("mapScheme");
        // The C++ getter takes the lock itself and records nothing, so only calls through the
        // runtime are recorded.
        return view->mapScheme();
    }
    static void setMapScheme(id self, SEL, id scheme) {
        auto* view = static_cast<HSIMapView*>(self);
        view->record("setMapScheme: " + describeArgument(scheme));
        auto kept = objc::Ref<NSString>::retain(objc::cast<NSString>(scheme));
        std::lock_guard lock(view->mutex());
        view->scheme_ = std::move(kept);
    }
};

Class HSIMapView::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("HSIMapView", NSObject::staticClass(),
                                      objc::factoryFor<HSIMapView>());
        defineMethod<objc::Ref<objc::Object>>(c, "mapScheme", HSIMapViewMethods::mapScheme);
        defineMethod<void, id>(c, "setMapScheme:", HSIMapViewMethods::setMapScheme);
        return c;
    }();
    return cls;
}

objc::Ref<NSString> HSIMapView::mapScheme() const {
    std::lock_guard lock(mutex());
    return scheme_;
}

void HSIMapView::addState(foundation::NSMutableDictionary& state) const {
    // The key is left out until a scheme is set.
    if (scheme_) state.setObject(scheme_, "mapScheme");
}

}  // namespace sim::maps
