// The maps the demo shows: every map class of every built-in app, with what its app does each
// time it shows the map, and the recorded state that tells its look.
//
// Each app re-applies its own wishes when it shows its map (day: no night mode, its own style,
// scheme or URL), as apps do on every appearance; so while night mode is on the injector's
// replacements turn those wishes dark, and once it is off the map is day again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/demo/app_connection.h"

namespace sim::demo {

struct DemoMap {
    std::string bundleId;
    std::string mapClass;
    std::string hookedSelector;  // one of the methods the injector replaces on the class
    // What the app does to show the map whose protocol id is `mapId`.
    std::function<void(AppConnection& app, const std::string& mapId)> show;
    // The recorded state that tells the map's look, in a few words ("showsNightMode = YES").
    std::function<std::string(const nlohmann::json& state)> summary;
};

const std::vector<DemoMap>& demoMaps();

}  // namespace sim::demo
