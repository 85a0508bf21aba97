// A running simulated app, as the demo drives it: a `duskveil launch` child process spoken to
// through its line protocol.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/apps/protocol_channel.h"
#include "sim/device/child_process.h"
#include "sim/result.h"

namespace sim::demo {

class AppConnection : public apps::ProtocolChannel {
  public:
    // Starts `<program> launch BUNDLE_ID` on the current device root, or says why it could not.
    static Result<AppConnection> start(const std::string& program, std::string bundleId);
    AppConnection(AppConnection&&) noexcept = default;
    AppConnection& operator=(AppConnection&&) noexcept = default;
    ~AppConnection() override;

    const std::string& bundleId() const noexcept { return bundleId_; }
    pid_t pid() const noexcept { return process_.pid(); }

    // Sends one line and returns the answer; an error when none comes in time or it is no JSON.
    Result<nlohmann::json> request(const std::string& line);
    // As request, and an error when the answer is {"ok": false}.
    Result<nlohmann::json> require(const std::string& line) override;

    // Sends "quit" and waits for the end of the process.
    void quit();

    static constexpr std::chrono::seconds kAnswerTimeout{10};

  private:
    AppConnection(std::string bundleId, ChildProcess process)
        : bundleId_(std::move(bundleId)), process_(std::move(process)) {}

    std::string bundleId_;
    ChildProcess process_;
};

}  // namespace sim::demo
