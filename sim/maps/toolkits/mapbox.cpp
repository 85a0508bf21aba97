#include "sim/maps/toolkits/mapbox.h"

#include "platform/foundation/NSString.h"

namespace sim::maps {

namespace {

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
    return {isDarkStyle(styleURL().get()) ? drawing::nightPalette() : drawing::dayPalette()};
}

void MGLMapView::addState(foundation::NSMutableDictionary& state) const {
    if (styleURL_) state.setObject(NSString::string(styleURL_->absoluteString()), "styleURL");
}

}  // namespace sim::maps
