// What an app does, through its line protocol, to show one map of the catalogue
// (sim/maps/catalogue.h): written once against ProtocolChannel, so that a booted app runs it on
// itself on every display pass and the demo drives it from outside, the same way.
//
// Each app re-applies its own wishes when it shows its map (day: no night mode, its own style,
// scheme or URL), as apps do on every appearance; so while night mode is on the injector's
// replacements turn those wishes dark, and once it is off the map is day again.
#pragma once

#include <string>

#include "sim/apps/protocol_channel.h"
#include "sim/maps/catalogue.h"
#include "sim/result.h"

namespace sim::apps {

// Sends the entry's show messages to the map whose protocol id is `mapId`, through any channel
// to the app: the demo's connection, or a booted app's own session. An error when a message
// fails or a getter the messages go through answers no object.
Status showMap(ProtocolChannel& app, const maps::MapClassEntry& entry, const std::string& mapId);

}  // namespace sim::apps
