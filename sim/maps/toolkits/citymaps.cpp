#include "sim/maps/toolkits/citymaps.h"

#include <algorithm>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/quartzcore/CAFilter.h"

namespace sim::maps {

namespace {

// Citymaps' day map: the brightest of all (it has no dark look, only an inverted one, which must
// come out dark), pale blue water, coral stations.
drawing::MapPalette ownDayPalette() {
    using drawing::rgb;
    return {"day",         rgb(0xfbfaf6), rgb(0xb3dcf7), rgb(0xd8f0cf), rgb(0xffd36b),
            rgb(0xf0b33c), rgb(0xffffff), rgb(0xe2ded4), rgb(0xffffff), rgb(0xebe7de),
            rgb(0x9f9faf), rgb(0xf26b3a), rgb(0xffffff), rgb(0x555555)};
}
constexpr drawing::RoadWidths kOwnRoads{2, 3, 5};

}  // namespace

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
    return {ownDayPalette(), kOwnRoads, inverted};
}

void TACitymapsMapView::addState(foundation::NSMutableDictionary& state) const {
    auto filters = foundation::NSArray::array();
    for (const auto& name : layerFilterNames()) filters->addObject(NSString::string(name));
    state.setObject(filters, "layerFilters");
    state.setObject(NSNumber::numberWithInteger(layouts_), "layoutCount");
}

}  // namespace sim::maps
