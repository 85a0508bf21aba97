// duskveil log [--follow] [--json]: the device's events, newest last; --follow streams new
// ones until stopped, as `log stream` does.
#include <csignal>
#include <cstdio>
#include <string>

#include "sim/log/event_follower.h"
#include "sim/log/event_log.h"
#include "sim/log/event_text.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

volatile std::sig_atomic_t stopFollowing = 0;

void stop(int) {
    stopFollowing = 1;
}

// One line per event: JSON lines under --json, so a follower's output streams.
void print(const nlohmann::ordered_json& event, bool asJson) {
    std::string line =
        asJson ? event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
               : sim::log::describeEvent(event);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Outcome logCommand(bool follow) {
    const bool asJson = jsonWanted();
    const std::filesystem::path file = sim::log::eventLogFile();
    if (!follow) {
        for (const auto& event : sim::log::readEvents(file)) print(event, asJson);
        return kSuccess;
    }
    // Stops cleanly at Ctrl-C or SIGTERM; a reader that goes away (a closed pipe) ends it too.
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    sim::log::EventFollower follower(file);
    while (!stopFollowing) {
        if (auto event = follower.next(std::chrono::milliseconds(200))) {
            print(*event, asJson);
            if (std::ferror(stdout)) break;
        }
    }
    return kSuccess;
}

}  // namespace

void addLogCommand(CLI::App& app) {
    auto follow = std::make_shared<bool>(false);
    CLI::App* log = app.add_subcommand(
        "log", "The device's events: apps started and ended, reloads, looks, URLs, resprings");
    log->add_flag("--follow,-f", *follow, "Stream new events until stopped");
    setExample(*log, "duskveil log --follow --json");
    setAction(*log, {.device = DeviceUse::Existing, .json = true},
              [follow] { return logCommand(*follow); });
}

}  // namespace tools
