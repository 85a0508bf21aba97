// The demo's maps are the map catalogue's entries (sim/maps/catalogue.h): here is what an app
// does, through its line protocol, to show one, and how its recorded state reads.
//
// Each app re-applies its own wishes when it shows its map (day: no night mode, its own style,
// scheme or URL), as apps do on every appearance; so while night mode is on the injector's
// replacements turn those wishes dark, and once it is off the map is day again.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sim/apps/protocol_channel.h"
#include "sim/maps/catalogue.h"

namespace sim::demo {

// Sends the entry's show messages to the map whose protocol id is `mapId`, through any channel
// to the app: the demo's connection, or a booted app's own session. An error when a message
// fails or a getter the messages go through answers no object.
Status showMap(apps::ProtocolChannel& app, const maps::MapClassEntry& entry,
               const std::string& mapId);

// The recorded state that tells the map's look, in a few words ("showsNightMode = YES").
std::string summarise(const maps::StateSummary& summary, const nlohmann::json& state);

}  // namespace sim::demo
