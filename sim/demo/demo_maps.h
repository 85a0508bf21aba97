// The demo's maps are the map catalogue's entries (sim/maps/catalogue.h), shown as the apps
// show them (sim/apps/show_map.h); here is how a map's recorded state reads.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sim/maps/catalogue.h"

namespace sim::demo {

// The recorded state that tells the map's look, in a few words ("showsNightMode = YES").
std::string summarise(const maps::StateSummary& summary, const nlohmann::json& state);

}  // namespace sim::demo
