#include "sim/maps/toolkits/hsi_maps.h"

namespace sim::maps {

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
    return {night ? drawing::nightPalette() : drawing::dayPalette()};
}

void HSIMapView::addState(foundation::NSMutableDictionary& state) const {
    if (scheme_) state.setObject(scheme_, "mapScheme");
}

}  // namespace sim::maps
