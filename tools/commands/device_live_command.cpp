// duskveil device boot|shutdown|status: the device as a set of processes in the background,
// as `simctl boot|shutdown|list` treat a simulator.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/device/child_process.h"
#include "sim/live/app_selection.h"
#include "sim/live/background_boot.h"
#include "sim/live/device_state.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// An empty `named` means that the user made no choice. The apps passed over are reported only
// then, and on stderr, so that stdout holds nothing but the "bundle id, pid" lines a script may
// read.
Outcome bootCommand(const std::vector<std::string>& named) {
    Result<std::vector<std::string>> ids = sim::live::appsToStart(named);
    if (!ids) return std::move(ids).error();
    if (named.empty()) {
        for (const std::string& skipped : sim::live::appsSkipped())
            std::fprintf(stderr, "device boot: %s\n", skipped.c_str());
    }
    // The resolved `ids` are handed on, not `named`, which may be empty.
    Result<std::vector<sim::live::BootedAppProcess>> booted =
        sim::live::bootInBackground(sim::currentExecutable(), *ids, 60s);
    if (!booted) return std::move(booted).error();
    for (const sim::live::BootedAppProcess& app : *booted)
        std::printf("%s %d\n", app.bundleId.c_str(), app.pid);
    return kSuccess;
}

// The processes that ended are only counted; their pids are not printed.
Outcome shutdownCommand() {
    Result<std::vector<pid_t>> ended = sim::live::shutdownDevice(10s);
    if (!ended) return std::move(ended).error();
    std::printf("shut down %s (%zu processes ended)\n", device::root().c_str(), ended->size());
    return kSuccess;
}

// One decimal and an "s": 12.34 becomes "12.3s". snprintf writes at most the 32 bytes and
// null-terminates them, so a huge value is cut short and cannot overrun the buffer.
std::string uptimeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fs", seconds);
    return text;
}

// The state is taken once and serves both forms of output, so the lines of one report describe the
// same moment.
Outcome statusCommand() {
    sim::live::DeviceState state = sim::live::deviceState();
    if (jsonWanted()) {
        printJson(state.toJson());
        return kSuccess;
    }
    std::printf("device %s: %s\n", device::root().c_str(), state.booted ? "booted" : "shut down");
    // The pid is optional and is tested by itself, apart from the booted flag, before it is
    // dereferenced.
    if (state.backboardd) {
        std::printf("  backboardd  pid %d  up %s\n", *state.backboardd,
                    uptimeText(state.backboarddUptimeSeconds).c_str());
    }
    for (const sim::live::AppProcessState& entry : state.apps) {
        // The identifier is padded to 28 columns to line the pids up; a longer one is not cut and
        // only pushes its own line to the right.
        if (entry.pid) {
            std::printf("  %-28s pid %d  up %s\n", entry.app.bundleId.c_str(), *entry.pid,
                        uptimeText(entry.uptimeSeconds).c_str());
        } else {
            std::printf("  %-28s not running\n", entry.app.bundleId.c_str());
        }
    }
    return kSuccess;
}

}  // namespace

void addDeviceLiveCommands(CLI::App& device) {
    // Shared with the action below, which runs after this function has returned.
    auto named = std::make_shared<std::vector<std::string>>();
    CLI::App* boot = device.add_subcommand(
        "boot",
        "Boot the device in the background: backboardd and the apps (default: every installed "
        "app); returns once each app has shown its maps, one line per app (bundle id, pid)");
    // Without required(), leaving the operand out keeps the vector empty, which bootCommand reads
    // as the default choice.
    boot->add_option("BUNDLE_ID", *named, "Apps to start (default: every installed app)");
    setExample(*boot, "duskveil device boot com.apple.Maps com.google.Maps");
    setAction(*boot, {}, [named] { return bootCommand(*named); });

    CLI::App* shutdown = device.add_subcommand(
        "shutdown", "End every process of the booted device; returns once they are gone");
    setExample(*shutdown, "duskveil device shutdown");
    setAction(*shutdown, {}, shutdownCommand);

    CLI::App* status = device.add_subcommand(
        "status", "Booted or not, backboardd's pid, each app's pid and uptime");
    setExample(*status, "duskveil device status --json");
    // Of the three commands here only status has a JSON form, so only it carries the trait.
    setAction(*status, {.json = true}, statusCommand);
}

}  // namespace tools
