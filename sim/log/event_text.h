// One event as a line of text for people (`duskveil log` without --json).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace sim::log {

// "21:40:05.123 Maps[1234] started (Duskveil active)", ...; any other event as its members.
std::string describeEvent(const nlohmann::ordered_json& event);

}  // namespace sim::log
