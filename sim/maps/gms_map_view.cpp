/*
 * Registers GMSMapView with the Objective-C runtime and implements its methods, which record each
 * call and keep the style last set. The runtime enters through GMSMapViewMethods, which casts self
 * back to the C++ object; setting and getting style_ both take the object's mutex.
 */
#include "sim/maps/gms_map_view.h"

namespace sim::maps {

struct GMSMapViewMethods {
    static void willMoveToSuperview(id self, SEL, id superview) {
        static_cast<GMSMapView*>(self)->record("willMoveToSuperview: " +
                                               describeArgument(superview));
    }
    static objc::Ref<objc::Object> mapStyle(id self, SEL) {
        auto* view = static_cast<GMSMapView*>(self);
        view->record("mapStyle");
        return view->mapStyle();
    }
    static void setMapStyle(id self, SEL, id style) {
        auto* view = static_cast<GMSMapView*>(self);
        view->record("setMapStyle: " + describeArgument(style));
        auto kept = objc::Ref<GMSMapStyle>::retain(objc::cast<GMSMapStyle>(style));
        std::lock_guard lock(view->mutex());
        view->style_ = std::move(kept);
    }
};

Class GMSMapView::staticClass() {
    static Class cls = [] {
        // Runs on the first call only; later calls return the same class.
        Class c = objc::registerClass("GMSMapView", NSObject::staticClass(),
                                      objc::factoryFor<GMSMapView>());
        defineMethod<void, id>(c, "willMoveToSuperview:", GMSMapViewMethods::willMoveToSuperview);
        defineMethod<objc::Ref<objc::Object>>(c, "mapStyle", GMSMapViewMethods::mapStyle);
        defineMethod<void, id>(c, "setMapStyle:", GMSMapViewMethods::setMapStyle);
        return c;
    }();
    return cls;
}

// The reference is copied under the lock, so the caller's style stays alive if another is set
// meanwhile.
objc::Ref<GMSMapStyle> GMSMapView::mapStyle() const {
    std::lock_guard lock(mutex());
    return style_;
}

void GMSMapView::addState(foundation::NSMutableDictionary& state) const {
    // Stores the style's rules description, not the style object; no key means no style.
    if (style_) state.setObject(style_->rulesDescription(), "mapStyle");
}

}  // namespace sim::maps
