// A connection to a running app of the booted device, or to its backboardd, through the line
// protocol on their sockets. Every failure is an Error whose message says what is wrong in
// words a user acts on ("com.apple.Maps is not running").
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/ipc/line_client.h"
#include "sim/result.h"

namespace sim::live {

inline constexpr std::chrono::seconds kAnswerTimeout{10};

class AppLink {
  public:
    // Connects to the app; an Error when the id is no bundle identifier or the app is not
    // installed or not running.
    static Result<AppLink> toApp(const std::string& bundleId);
    // Connects to backboardd's control socket; an Error when the device is not booted.
    static Result<AppLink> toBackboardd();

    // One line and its answer, as text; an Error when none comes.
    Result<std::string> requestLine(const std::string& line);
    // One line and its answer as JSON; an Error when none comes or it is {"ok": false}.
    Result<nlohmann::json> require(const std::string& line);

    ipc::LineClient& client() { return client_; }
    const std::string& who() const { return who_; }

  private:
    AppLink(ipc::LineClient client, std::string who)
        : client_(std::move(client)), who_(std::move(who)) {}
    ipc::LineClient client_;
    std::string who_;
};

// One line to a running app, or to backboardd, on a connection of its own: the answer as JSON.
Result<nlohmann::json> askApp(const std::string& bundleId, const std::string& line);
Result<nlohmann::json> askBackboardd(const std::string& line);
// backboardd's answer to "VERB BUNDLE_ID" ("launch", "terminate"); an Error, with nothing
// sent, for an id that is not a bundle identifier.
Result<nlohmann::json> askBackboarddAbout(std::string_view verb, const std::string& bundleId);

// The pid of an app in backboardd's answer to "apps"; 0 when it is not among them.
pid_t hostedPid(const nlohmann::json& apps, const std::string& bundleId);

// A double-quoted protocol string of any text: quotes, backslashes and line breaks escaped.
std::string quoted(const std::string& text);

}  // namespace sim::live
