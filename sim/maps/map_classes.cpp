#include "sim/maps/map_classes.h"

#include <functional>
#include <map>

#include "sim/maps/app_map_classes.h"
#include "sim/maps/gms_map_style.h"
#include "sim/maps/gms_map_view.h"
#include "sim/maps/hsi_map_view.h"
#include "sim/maps/mgl_map_view.h"
#include "sim/maps/night_mode_map_view.h"
#include "sim/maps/ta_citymaps_map_view.h"

namespace sim::maps {

namespace {
using Registration = Class (*)();

const std::map<std::string, Registration, std::less<>>& registrations() {
    static const std::map<std::string, Registration, std::less<>> byName = {
        {"GMSMapView", &GMSMapView::staticClass},
        {"GMSMapStyle", &GMSMapStyle::staticClass},
        {"HSIMapView", &HSIMapView::staticClass},
        {"MKMapView", &MKMapView::staticClass},
        {"MGLMapView", &MGLMapView::staticClass},
        {"TACitymapsMapView", &TACitymapsMapView::staticClass},
        {"AZVectorMapViewController", &AZVectorMapViewController::staticClass},
        {"GMSTilesEntityProvider", &GMSTilesEntityProvider::staticClass},
    };
    return byName;
}
}  // namespace

const std::vector<std::string>& appMapClassNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [name, registration] : registrations()) all.push_back(name);
        return all;
    }();
    return names;
}

bool registerMapClass(std::string_view name) {
    auto it = registrations().find(name);
    if (it == registrations().end()) return false;
    it->second();
    return true;
}

bool registerMapClasses(std::span<const std::string> names) {
    bool all = true;
    for (const auto& name : names) all = registerMapClass(name) && all;
    return all;
}

objc::Ref<foundation::NSDictionary> state(const objc::Object* object) {
    auto* standIn = dynamic_cast<const StandIn*>(object);
    return standIn ? standIn->state() : nullptr;
}

}  // namespace sim::maps
