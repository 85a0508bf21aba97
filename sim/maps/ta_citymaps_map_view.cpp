/*
 * Implements a map view that counts its layouts and owns a layer whose filters can be listed.
 * Messages arrive through the static runtime methods, which record the call before touching the
 * view; addState later reports the filter names and the layout count.
 */
#include "sim/maps/ta_citymaps_map_view.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/quartzcore/CAFilter.h"

namespace sim::maps {

struct TACitymapsMapViewMethods {
    static void layoutSubviews(id self, SEL) {
        auto* view = static_cast<TACitymapsMapView*>(self);
        view->record("layoutSubviews");
        // Taken only after record() has returned, since record() locks the same mutex and it is
        // not recursive.
        std::lock_guard lock(view->mutex());
        ++view->layouts_;
    }
    static objc::Ref<objc::Object> layer(id self, SEL) {
        auto* view = static_cast<TACitymapsMapView*>(self);
        view->record("layer");
        // The caller gets a reference of its own to the layer the view holds, so filters set on it
        // show up in layerFilterNames().
        return objc::Ref<objc::Object>::retain(view->layer());
    }
};

Class TACitymapsMapView::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("TACitymapsMapView", NSObject::staticClass(),
                                      objc::factoryFor<TACitymapsMapView>());
        defineMethod<void>(c, "layoutSubviews", TACitymapsMapViewMethods::layoutSubviews);
        defineMethod<objc::Ref<objc::Object>>(c, "layer", TACitymapsMapViewMethods::layer);
        return c;
    }();
    return cls;
}

TACitymapsMapView::TACitymapsMapView(Class cls) : StandIn(cls), layer_(CALayer::layer()) {}

std::vector<std::string> TACitymapsMapView::layerFilterNames() const {
    std::vector<std::string> names;
    if (auto filters = layer_->filters()) {
        for (const auto& filter : filters->objects()) {
            auto* named = objc::cast<CAFilter>(filter.get());
            // An entry that is no CAFilter is listed by its description instead of being skipped,
            // so the list keeps the length and order of the layer's filters.
            names.push_back(named ? named->name() : objc::describe(filter));
        }
    }
    return names;
}

void TACitymapsMapView::addState(foundation::NSMutableDictionary& state) const {
    auto filters = foundation::NSArray::array();
    // layerFilterNames() does not take the view's mutex, which state() already holds here.
    for (const auto& name : layerFilterNames()) filters->addObject(NSString::string(name));
    state.setObject(filters, "layerFilters");
    state.setObject(NSNumber::numberWithInteger(layouts_), "layoutCount");
}

}  // namespace sim::maps
