#include "sim/maps/night_mode_map_view.h"

#include "platform/foundation/NSNumber.h"

namespace sim::maps {

struct NightModeMapViewMethods {
    static void layoutSubviews(id self, SEL) {
        auto* view = static_cast<NightModeMapView*>(self);
        view->record("layoutSubviews");
        std::lock_guard lock(view->mutex());
        ++view->layouts_;
    }
    static BOOL privateShowsNightMode(id self, SEL) {
        auto* view = static_cast<NightModeMapView*>(self);
        view->record("_showsNightMode");
        return view->showsNightMode();
    }
    static BOOL showsNightMode(id self, SEL) {
        auto* view = static_cast<NightModeMapView*>(self);
        view->record("showsNightMode");
        return view->showsNightMode();
    }
    static void setShowsNightMode(id self, SEL, BOOL on) {
        auto* view = static_cast<NightModeMapView*>(self);
        view->record("_setShowsNightMode: " + describeArgument(on));
        std::lock_guard lock(view->mutex());
        view->nightMode_ = on;
    }
};

void NightModeMapView::defineMethods(Class cls) {
    defineMethod<void>(cls, "layoutSubviews", NightModeMapViewMethods::layoutSubviews);
    defineMethod<BOOL>(cls, "_showsNightMode", NightModeMapViewMethods::privateShowsNightMode);
    defineMethod<BOOL>(cls, "showsNightMode", NightModeMapViewMethods::showsNightMode);
    defineMethod<void, BOOL>(cls,
                             "_setShowsNightMode:", NightModeMapViewMethods::setShowsNightMode);
}

bool NightModeMapView::showsNightMode() const {
    std::lock_guard lock(mutex());
    return nightMode_;
}

int NightModeMapView::layoutCount() const {
    std::lock_guard lock(mutex());
    return layouts_;
}

void NightModeMapView::addState(foundation::NSMutableDictionary& state) const {
    state.setObject(NSNumber::numberWithBool(nightMode_), "showsNightMode");
    state.setObject(NSNumber::numberWithInteger(layouts_), "layoutCount");
}

Class MKMapView::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("MKMapView", NSObject::staticClass(),
                                      objc::factoryFor<MKMapView>());
        defineMethods(c);
        return c;
    }();
    return cls;
}

Class PXPlacesMapView::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("PXPlacesMapView", NSObject::staticClass(),
                                      objc::factoryFor<PXPlacesMapView>());
        defineMethods(c);
        return c;
    }();
    return cls;
}

}  // namespace sim::maps
