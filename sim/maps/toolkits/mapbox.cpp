#include "sim/maps/toolkits/mapbox.h"

#include "platform/foundation/NSString.h"

namespace sim::maps {

namespace {

// Mapbox's streets day map: off-white land, bright cyan water, orange highways, violet transit.
drawing::MapPalette ownDayPalette() {
    using drawing::rgb;
    return {"day",         rgb(0xf8f4f0), rgb(0x75cff0), rgb(0xd2edae), rgb(0xffa35c),
            rgb(0xe57f2d), rgb(0xffe9a3), rgb(0xe6cf7a), rgb(0xffffff), rgb(0xdedad3),
            rgb(0xb8a2d8), rgb(0x8e6ac8), rgb(0xffffff), rgb(0x4a4a4a)};
}
constexpr drawing::RoadWidths kOwnRoads{2.5, 5, 7.5};

bool isDarkStyle(const NSURL* url) {
    if (!url) return false;
    const std::string& text = url->absoluteString();
    std::size_t slash = text.find_last_of('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    return name.starts_with("dark");
}

}  // namespace

Class MGLMapView::staticClass() {
    static Class cls = registerStandInClass<MGLMapView>("MGLMapView", [](Class c) {
        defineRecordedGetter<&MGLMapView::styleURL_>(c, "styleURL");
        defineRecordedSetter<&MGLMapView::styleURL_>(c, "setStyleURL:");
    });
    return cls;
}

objc::Ref<NSURL> MGLMapView::styleURL() const {
    return locked(styleURL_);
}

drawing::MapLook MGLMapView::look() const {
    return {isDarkStyle(styleURL().get()) ? drawing::nightPalette() : ownDayPalette(), kOwnRoads};
}

void MGLMapView::addState(foundation::NSMutableDictionary& state) const {
    if (styleURL_) state.setObject(NSString::string(styleURL_->absoluteString()), "styleURL");
}

}  // namespace sim::maps
