// duskveil launch BUNDLE_ID: run one simulated app in this process and serve its line protocol
// on standard input and output.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "sim/apps/app_host.h"
#include "sim/apps/booted/booted_app.h"
#include "tools/commands/command.h"

namespace tools {

void addLaunchCommand(CLI::App& app) {
    auto bundleId = std::make_shared<std::string>();
    auto booted = std::make_shared<bool>(false);
    CLI::App* launch = app.add_subcommand("launch",
                                          "Run one simulated app; it answers the line protocol "
                                          "(new, send, state, status, quit...) on stdin/stdout");
    launch->add_option("BUNDLE_ID", *bundleId, "The app's bundle identifier, e.g. com.apple.Maps")
        ->required();
    // backboardd starts its apps booted: they show their maps and serve the protocol on their
    // own sockets; standard input is then only backboardd's pipe, whose end ends the app.
    launch->add_flag("--booted", *booted, "Run as a booted app (backboardd starts apps so)")
        ->group("");
    setExample(*launch, "printf 'new MKMapView\\nquit\\n' | duskveil launch com.apple.Maps");
    setAction(*launch, {.logsToStderr = true}, [bundleId, booted]() -> Outcome {
        // A client that goes away mid-answer ends the conversation, not the app with
        // SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        return outcomeOf(*booted ? sim::apps::runBootedApp(*bundleId, STDIN_FILENO)
                                 : sim::apps::runAppHost(*bundleId, STDIN_FILENO, stdout));
    });
}

}  // namespace tools
