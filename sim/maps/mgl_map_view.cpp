/*
 * Keeps a map view's style URL. The runtime methods record the call, then read or replace the URL
 * under the view's lock, and addState reports it.
 */
#include "sim/maps/mgl_map_view.h"

#include "platform/foundation/NSString.h"

namespace sim::maps {

struct MGLMapViewMethods {
    static objc::Ref<objc::Object> styleURL(id self, SEL) {
        auto* view = static_cast<MGLMapView*>(self);
        view->record("styleURL");
        return view->styleURL();
    }
    static void setStyleURL(id self, SEL, id url) {
        auto* view = static_cast<MGLMapView*>(self);
        view->record("setStyleURL: " + describeArgument(url));
        // An argument that is no NSURL casts to null, so it clears the stored URL.
        auto kept = objc::Ref<NSURL>::retain(objc::cast<NSURL>(url));
        std::lock_guard lock(view->mutex());
        view->styleURL_ = std::move(kept);
    }
};

Class MGLMapView::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("MGLMapView", NSObject::staticClass(),
                                      objc::factoryFor<MGLMapView>());
        defineMethod<objc::Ref<objc::Object>>(c, "styleURL", MGLMapViewMethods::styleURL);
        defineMethod<void, id>(c, "setStyleURL:", MGLMapViewMethods::setStyleURL);
        return c;
    }();
    return cls;
}

objc::Ref<NSURL> MGLMapView::styleURL() const {
    std::lock_guard lock(mutex());
    return styleURL_;
}

void MGLMapView::addState(foundation::NSMutableDictionary& state) const {
    // The field is read directly because state() already holds the mutex, which styleURL() would
    // lock a second time. With no URL the key is left out.
    if (styleURL_) state.setObject(NSString::string(styleURL_->absoluteString()), "styleURL");
}

}  // namespace sim::maps
