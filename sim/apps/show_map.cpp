/*
 * Plays a catalogue entry's messages to one map as "send" lines over a protocol channel, in the
 * entry's order. The first failure ends the run, and the messages sent before it are not taken
 * back.
 */
#include "sim/apps/show_map.h"

#include <nlohmann/json.hpp>

namespace sim::apps {

Status showMap(ProtocolChannel& app, const maps::MapClassEntry& entry, const std::string& mapId) {
    using nlohmann::json;
    for (const maps::ShowMessage& message : entry.show) {
        // Starts from the map again for each message, so a `via` getter redirects only its own
        // message, to the object whose id it answered.
        std::string receiver = mapId;
        if (!message.via.empty()) {
            Result<json> via = app.require("send " + mapId + " " + std::string(message.via));
            if (!via) return std::move(via).error();
            receiver = (*via)["result"].value("id", "");
            if (receiver.empty())
                return failure("the " + std::string(entry.mapClass) + " answered no " +
                               std::string(message.via));
        }
        std::string line = "send " + receiver + " " + std::string(message.selector);
        if (!message.argument.empty()) line += " " + std::string(message.argument);
        if (Result<json> shown = app.require(line); !shown) return std::move(shown).error();
    }
    return {};
}

}  // namespace sim::apps
