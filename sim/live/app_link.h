// A connection to a running app of the booted device, or to its backboardd, through the line
// protocol on their sockets. Every failure is a LiveError whose message says what is wrong in
// words a user acts on ("com.apple.Maps is not running").
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/ipc/line_client.h"

namespace sim::live {

class LiveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::chrono::seconds kAnswerTimeout{10};

class AppLink {
  public:
    // Connects to the app; LiveError when it is not installed or not running.
    static AppLink toApp(const std::string& bundleId);
    // Connects to backboardd's control socket; LiveError when the device is not booted.
    static AppLink toBackboardd();

    // One line and its answer, as text; LiveError when none comes.
    std::string requestLine(const std::string& line);
    // One line and its answer as JSON; LiveError when none comes or it is {"ok": false}.
    nlohmann::json require(const std::string& line);

    ipc::LineClient& client() { return client_; }
    const std::string& who() const { return who_; }

  private:
    AppLink(ipc::LineClient client, std::string who)
        : client_(std::move(client)), who_(std::move(who)) {}
    ipc::LineClient client_;
    std::string who_;
};

// A double-quoted protocol string of any text: quotes, backslashes and line breaks escaped.
std::string quoted(const std::string& text);

}  // namespace sim::live
