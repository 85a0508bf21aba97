// duskveil boot: run the simulated backboardd with its apps, restarting it whenever it is
// killed. `duskveil backboardd` (hidden) is the daemon itself, which boot starts.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/backboardd/backboardd.h"
#include "sim/backboardd/boot_supervisor.h"
#include "sim/device/child_process.h"
#include "sim/live/app_selection.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

// An empty list means that no app was named, and bootCommand then hosts the default selection.
struct BootArguments {
    std::vector<std::string> bundleIds;
};

Outcome bootCommand(const BootArguments& arguments) {
    sim::BootOptions options;
    // The supervisor starts this same executable again as the daemon, through the hidden
    // subcommand added below.
    options.program = sim::currentExecutable();
    Result<std::vector<std::string>> apps = sim::live::appsToStart(arguments.bundleIds);
    if (!apps) return std::move(apps).error();
    // Skipped apps are reported only for the default selection; with apps named on the command
    // line nothing is said of the others.
    if (arguments.bundleIds.empty()) {
        for (const std::string& skipped : sim::live::appsSkipped())
            std::fprintf(stderr, "boot: %s\n", skipped.c_str());
    }
    options.bundleIds = std::move(*apps);
    // Progress, not data: on stderr.
    options.started = [&](int pid, int generation) {
        // Generation 1 is the first start and any other number prints as a restart. The callback
        // reads options by reference, so the list must already be in place, and options must live
        // until runBoot returns. A first start might print "boot: backboardd 812 started (first
        // start), hosting com.apple.Maps".
        std::fprintf(stderr, "boot: backboardd %d started (%s), hosting", pid,
                     generation == 1 ? "first start" : "restart");
        for (const std::string& id : options.bundleIds) std::fprintf(stderr, " %s", id.c_str());
        std::fprintf(stderr, "\n");
    };
    return outcomeOf(sim::runBoot(options));
}

}  // namespace

void addBootCommand(CLI::App& app) {
    auto arguments = std::make_shared<BootArguments>();
    CLI::App* boot = app.add_subcommand(
        "boot", "Run the simulated backboardd with its apps; restart it whenever it is killed");
    boot->add_option("BUNDLE_ID", arguments->bundleIds,
                     "Apps to host (default: every installed app)");
    setExample(*boot, "duskveil boot com.apple.Maps com.google.Maps");
    setAction(*boot, {.logsToStderr = true}, [arguments] { return bootCommand(*arguments); });

    // Kept apart from boot's arguments. The daemon takes its list as given, without appsToStart,
    // so an empty one is not widened to the default selection here.
    auto hosted = std::make_shared<std::vector<std::string>>();
    CLI::App* daemon =
        app.add_subcommand("backboardd", "The simulated user-interface daemon (started by boot)");
    daemon->group("");  // an internal command: not listed in --help
    daemon->add_option("BUNDLE_ID", *hosted, "Apps to host");
    setAction(*daemon, {.logsToStderr = true}, [hosted]() -> Outcome {
        return outcomeOf(sim::runBackboardd(sim::currentExecutable(), *hosted));
    });
}

}  // namespace tools
