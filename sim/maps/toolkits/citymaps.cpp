/*
 * Decides how a map view with only a day palette is drawn: its layer's filters are turned into
 * names, and the name "colorInvert" among them makes the look inverted. The same names go into the
 * reported state, so a reader can see why the map came out as it did. Messages for the layer and
 * for layout go through the recorded templates of StandIn.
 */
#include "sim/maps/toolkits/citymaps.h"

#include <algorithm>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/quartzcore/CAFilter.h"

namespace sim::maps {

namespace {

using drawing::rgb;

// Citymaps' day map: the brightest of all (it has no dark look, only an inverted one, which must
// come out dark), pale blue water, coral stations.
constexpr drawing::MapColours kDay{
    .land = rgb(0xfbfaf6),
    .blocks = rgb(0xf3f1ea),
    .water = rgb(0xb3dcf7),
    .park = rgb(0xd8f0cf),
    .highwayFill = rgb(0xffd36b),
    .highwayStroke = rgb(0xf0b33c),
    .arterialFill = rgb(0xffffff),
    .arterialStroke = rgb(0xe2ded4),
    .localFill = rgb(0xffffff),
    .localStroke = rgb(0xebe7de),
    .transitLine = rgb(0x9f9faf),
    .stationIcon = rgb(0xf26b3a),
    .poiIcon = rgb(0xe0447c),
    .roadText = rgb(0x555555),
    .highwayText = rgb(0x7a5200),
    .waterText = rgb(0x3d82b8),
    .parkText = rgb(0x4c8a40),
    .poiText = rgb(0x444444),
    .localityText = rgb(0x2a2a2a),
    .labelHalo = rgb(0xffffff),
};
constexpr drawing::RoadWidths kOwnRoads{2, 3, 5};

}  // namespace

Class TACitymapsMapView::staticClass() {
    // The static runs the registration once, on the first call. The lambda sits inside a member
    // function because it names private fields and protected templates.
    static Class cls = registerStandInClass<TACitymapsMapView>("TACitymapsMapView", [](Class c) {
        defineCountedAction<&TACitymapsMapView::layouts_>(c, "layoutSubviews");
        // The getter answers the layer itself, not a copy, so a caller that changes its filters
        // changes the next look().
        defineRecordedGetter<&TACitymapsMapView::layer_>(c, "layer");
    });
    return cls;
}

TACitymapsMapView::TACitymapsMapView(Class cls) : StandIn(cls), layer_(CALayer::layer()) {}

std::vector<std::string> TACitymapsMapView::layerFilterNames() const {
    std::vector<std::string> names;
    // A layer without a filter list gives no names, and so a map that is not inverted.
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
    // One match anywhere is enough: the names "gaussianBlur", "colorInvert" give true, and a
    // second "colorInvert" does not turn the map back.
    bool inverted = std::find(filters.begin(), filters.end(), "colorInvert") != filters.end();
    return drawing::makeLook("day", kDay, kOwnRoads, inverted);
}

void TACitymapsMapView::addState(foundation::NSMutableDictionary& state) const {
    auto filters = foundation::NSArray::array();
    // Safe to call with the mutex held by state(), as layerFilterNames() does not lock it.
    for (const auto& name : layerFilterNames()) filters->addObject(NSString::string(name));
    state.setObject(filters, "layerFilters");
    state.setObject(NSNumber::numberWithInteger(layouts_), "layoutCount");
}

}  // namespace sim::maps
