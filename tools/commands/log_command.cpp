// duskveil log [--follow] [-n N] [--since TIME] [--system] [--json]: the device's events,
// newest last; --follow streams new ones until stopped, as `log stream` does; --system shows
// the device's system log (the lines its processes logged) instead.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "sim/log/event_follower.h"
#include "sim/log/event_log.h"
#include "sim/log/event_text.h"
#include "tools/commands/command.h"
#include "tools/commands/log_since.h"

namespace tools {

namespace {

volatile std::sig_atomic_t stopFollowing = 0;

void stop(int) {
    stopFollowing = 1;
}

struct LogOptions {
    bool follow = false;
    bool system = false;
    std::optional<std::size_t> last;
    std::string since;
};

// One line per event: JSON lines under --json, so a follower's output streams.
void print(const nlohmann::ordered_json& event, bool asJson) {
    std::string line =
        asJson ? event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
               : sim::log::describeEvent(event);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Outcome printHistory(const std::filesystem::path& file, const LogOptions& options) {
    std::optional<std::string> from;
    if (!options.since.empty()) {
        Result<std::string> start = logTimeSince(options.since);
        if (!start) return std::move(start).error();
        from = *start;
    }
    std::vector<nlohmann::ordered_json> events = sim::log::readEvents(file);
    if (from) std::erase_if(events, [&](const auto& e) { return e.value("time", "") < *from; });
    const std::size_t first =
        options.last && *options.last < events.size() ? events.size() - *options.last : 0;
    for (std::size_t n = first; n < events.size(); ++n) print(events[n], jsonWanted());
    return kSuccess;
}

Outcome logCommand(const LogOptions& options) {
    const std::filesystem::path file =
        options.system ? sim::log::systemLogFile() : sim::log::eventLogFile();
    if (!options.follow) return printHistory(file, options);
    if (options.last || !options.since.empty())
        return usageError("-n and --since choose past events; --follow shows those to come");
    // Stops cleanly at Ctrl-C or SIGTERM; a reader that goes away (a closed pipe) ends it too.
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    sim::log::EventFollower follower(file);
    while (!stopFollowing) {
        if (auto event = follower.next(std::chrono::milliseconds(200))) {
            print(*event, jsonWanted());
            if (std::ferror(stdout)) break;
        }
    }
    return kSuccess;
}

}  // namespace

void addLogCommand(CLI::App& app) {
    auto options = std::make_shared<LogOptions>();
    CLI::App* log = app.add_subcommand(
        "log", "The device's events: apps started and ended, reloads, looks, URLs, resprings");
    log->add_flag("--follow,-f", options->follow, "Stream new events until stopped");
    log->add_option("-n,--last", options->last, "Only the newest N events")
        ->option_text("N")
        ->check(CLI::PositiveNumber);
    log->add_option("--since", options->since,
                    "Only events from TIME on: an ISO time (2026-12-19T04:00:00Z; local "
                    "without a zone) or an age (30s, 10m, 2h, 1d)")
        ->option_text("TIME");
    log->add_flag("--system", options->system,
                  "The device's system log (the lines its processes logged) instead");
    setExample(*log, "duskveil log -n 20 --since 10m");
    setAction(*log, {.json = true}, [options] { return logCommand(*options); });
}

}  // namespace tools
