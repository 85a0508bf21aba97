// The app's own session as a protocol channel: the app runs the lines that show its maps on
// itself, exactly as a client would send them.
#pragma once

#include "sim/apps/protocol_channel.h"
#include "sim/apps/protocol_session.h"

namespace sim::apps {

class SessionChannel : public ProtocolChannel {
  public:
    explicit SessionChannel(ProtocolSession& session) : session_(session) {}
    sim::Result<nlohmann::json> require(const std::string& line) override {
        nlohmann::ordered_json answer = session_.answer(line);
        if (answer.value("ok", false) != true)
            return sim::failure("\"" + line + "\" was refused: " + answer.value("error", ""));
        return nlohmann::json::parse(answer.dump());
    }

  private:
    ProtocolSession& session_;
};

}  // namespace sim::apps
