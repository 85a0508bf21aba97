#include "sim/demo/demo_maps.h"

namespace sim::demo {

namespace {

using nlohmann::json;

std::string yesNo(const json& state, const char* key) {
    const json& value = state.contains(key) ? state[key] : json();
    return std::string(key) + " = " +
           (value.is_boolean() ? (value.get<bool>() ? "YES" : "NO") : "none");
}

std::string text(const json& state, const char* key) {
    return std::string(key) + " = " +
           (state.contains(key) && state[key].is_string() ? state[key].get<std::string>() : "none");
}

// A night-mode view: the app asks for day, then lays the view out.
DemoMap nightModeView(const char* bundleId, const char* cls) {
    return {bundleId, cls, "layoutSubviews",
            [](AppConnection& app, const std::string& map) {
                app.require("send " + map + " _setShowsNightMode: NO");
                app.require("send " + map + " layoutSubviews");
            },
            [](const json& state) { return yesNo(state, "showsNightMode"); }};
}

}  // namespace

const std::vector<DemoMap>& demoMaps() {
    static const std::vector<DemoMap> maps = {
        nightModeView("com.apple.Maps", "MKMapView"),
        nightModeView("com.apple.mobileslideshow", "PXPlacesMapView"),
        {"com.google.Maps", "GMSMapView", "setMapStyle:",
         [](AppConnection& app, const std::string& map) {
             app.require("send " + map + " setMapStyle: nil");  // the app's own: the default style
             app.require("send " + map + " willMoveToSuperview: nil");
         },
         [](const json& state) {
             const json& style = state.contains("mapStyle") ? state["mapStyle"] : json();
             return style.is_array() ? "mapStyle = " + std::to_string(style.size()) + " rules"
                                     : std::string("mapStyle = none");
         }},
        {"com.google.Maps", "GMSTilesEntityProvider", "updateGlobalMapStyle",
         [](AppConnection& app, const std::string& provider) {
             app.require("send " + provider + " setPreferHighContrastDrivingStyle: NO");
             app.require("send " + provider + " updateGlobalMapStyle");
         },
         [](const json& state) { return yesNo(state, "preferHighContrastDrivingStyle"); }},
        {"com.mapbox.MapboxApp", "MGLMapView", "setStyleURL:",
         [](AppConnection& app, const std::string& map) {
             app.require("send " + map + " setStyleURL: \"mapbox://styles/mapbox/streets-v9\"");
         },
         [](const json& state) { return text(state, "styleURL"); }},
        {"com.here.HSIMaps", "HSIMapView", "setMapScheme:",
         [](AppConnection& app, const std::string& map) {
             app.require("send " + map + " setMapScheme: \"normal.day\"");
         },
         [](const json& state) { return text(state, "mapScheme"); }},
        {"com.tripadvisor.Citymaps", "TACitymapsMapView", "layoutSubviews",
         [](AppConnection& app, const std::string& map) {
             std::string layer = app.require("send " + map + " layer")["result"].value("id", "");
             if (layer.empty()) throw DemoError("the TACitymapsMapView answered no layer");
             app.require("send " + layer + " setFilters: nil");  // the app's own: no filter
             app.require("send " + map + " layoutSubviews");
         },
         [](const json& state) {
             std::string names;
             for (const json& f : state.value("layerFilters", json::array())) {
                 names += (names.empty() ? "" : ", ") +
                          (f.is_string() ? f.get<std::string>() : f.dump());
             }
             return "layerFilters = [" + names + "]";
         }},
        {"com.azimut.VectorMaps", "AZVectorMapViewController", "viewDidLoad",
         [](AppConnection& app, const std::string& controller) {
             app.require("send " + controller + " setNightMode: NO");
             app.require("send " + controller + " viewDidLoad");
         },
         [](const json& state) { return yesNo(state, "nightMode"); }},
    };
    return maps;
}

}  // namespace sim::demo
