#include "sim/maps/toolkits/hsi_maps.h"

namespace sim::maps {

namespace {

// HSIMaps' day map: grey-green land, steel-blue water, mustard highways, teal stations; hairline
// streets.
drawing::MapPalette ownDayPalette() {
    using drawing::rgb;
    return {"day",         rgb(0xecece4), rgb(0x9bc4e2), rgb(0xbfd9a8), rgb(0xf6d04d),
            rgb(0xc9a227), rgb(0xfbfbf5), rgb(0xc9c7bb), rgb(0xffffff), rgb(0xd9d8cf),
            rgb(0xa07a5a), rgb(0x48a7a0), rgb(0xf7f7f0), rgb(0x2f3a40)};
}
constexpr drawing::RoadWidths kOwnRoads{1.5, 4, 6.5};

}  // namespace

Class HSIMapView::staticClass() {
    static Class cls = registerStandInClass<HSIMapView>("HSIMapView", [](Class c) {
        defineRecordedGetter<&HSIMapView::scheme_>(c, "mapScheme");
        defineRecordedSetter<&HSIMapView::scheme_>(c, "setMapScheme:");
    });
    return cls;
}

objc::Ref<NSString> HSIMapView::mapScheme() const {
    return locked(scheme_);
}

drawing::MapLook HSIMapView::look() const {
    objc::Ref<NSString> scheme = mapScheme();
    bool night = scheme && scheme->utf8().find(".night") != std::string::npos;
    return {night ? drawing::nightPalette() : ownDayPalette(), kOwnRoads};
}

void HSIMapView::addState(foundation::NSMutableDictionary& state) const {
    if (scheme_) state.setObject(scheme_, "mapScheme");
}

}  // namespace sim::maps
