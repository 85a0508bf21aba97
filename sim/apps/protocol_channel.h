// Something that answers the app host's line protocol: an app process spoken to through a
// pipe or a socket, or a session inside the app itself. What an app does to show a map is
// written once against this, so the demo and a booted app show maps the same way.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sim/result.h"

namespace sim::apps {

class ProtocolChannel {
  public:
    virtual ~ProtocolChannel() = default;
    // The answer to one line; an error when there is none or it is {"ok": false}.
    virtual sim::Result<nlohmann::json> require(const std::string& line) = 0;
};

}  // namespace sim::apps
