#include "sim/maps/toolkits/citymaps.h"

#include <algorithm>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/quartzcore/CAFilter.h"

namespace sim::maps {

Class TACitymapsMapView::staticClass() {
    static Class cls = registerStandInClass<TACitymapsMapView>("TACitymapsMapView", [](Class c) {
        defineCountedAction<&TACitymapsMapView::layouts_>(c, "layoutSubviews");
        defineRecordedGetter<&TACitymapsMapView::layer_>(c, "layer");
    });
    return cls;
}

TACitymapsMapView::TACitymapsMapView(Class cls) : StandIn(cls), layer_(CALayer::layer()) {}

std::vector<std::string> TACitymapsMapView::layerFilterNames() const {
    std::vector<std::string> names;
    if (auto filters = layer_->filters()) {
        for (const auto& filter : filters->objects()) {
            auto* named = objc::cast<CAFilter>(filter.get());
            names.push_back(named ? named->name() : objc::describe(filter));
        }
    }
    return names;
}

drawing::MapLook TACitymapsMapView::look() const {
    std::vector<std::string> filters = layerFilterNames();
    bool inverted = std::find(filters.begin(), filters.end(), "colorInvert") != filters.end();
    return {drawing::dayPalette(), inverted};
}

void TACitymapsMapView::addState(foundation::NSMutableDictionary& state) const {
    auto filters = foundation::NSArray::array();
    for (const auto& name : layerFilterNames()) filters->addObject(NSString::string(name));
    state.setObject(filters, "layerFilters");
    state.setObject(NSNumber::numberWithInteger(layouts_), "layoutCount");
}

}  // namespace sim::maps
