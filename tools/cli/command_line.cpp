#include "tools/cli/command_line.h"

#include <cstdio>
#include <iostream>
#include <new>
#include <optional>

#include "platform/device/device_root.h"
#include "platform/foundation/NSLog.h"
#include "sim/log/event_log.h"
#include "tools/cli/command_tree.h"
#include "tools/cli/device_check.h"
#include "tools/cli/help_formatter.h"
#include "tools/cli/terminal_color.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

constexpr int kFailureStatus = 1;
constexpr int kUsageStatus = 2;

// The options every command shares, as the parse left them.
struct SharedOptions {
    std::optional<std::string> root;
    bool json = false;
    bool log = false;
};
SharedOptions& shared() {
    static SharedOptions options;
    return options;
}

// The command the parse chose, and what it answered.
struct Chosen {
    const CLI::App* command = nullptr;
    CommandTraits traits;
    std::optional<Outcome> outcome;
};
Chosen& chosen() {
    static Chosen state;
    return state;
}

// The lines this process logs (NSLog: the utility library's, the settings page's) go to the
// system log of the device it works on, as on the device, and to the terminal only when asked
// (--log) or when stderr is the process's log anyway. Without a device they go to no file.
void routeSystemLog(const CommandTraits& traits) {
    foundation::setLogToStderr(shared().log || traits.logsToStderr);
    if (traits.device == DeviceUse::Existing || requireLaidOutDevice()) {
        foundation::setSystemLog(
            [](const std::string& line) { (void)sim::log::appendSystemLogLine("duskveil", line); });
    } else {
        foundation::setSystemLog([](const std::string&) {});
    }
}

// Applies the shared options to this command: a wrong one is the user's to mend.
Status applySharedOptions(const CommandTraits& traits) {
    if (shared().json && !traits.json)
        return usageError("--json does not apply: this command prints no data");
    if (shared().root) {
        if (std::optional<std::string> refused = device::rootRefusal(*shared().root))
            return failure(*refused);
        device::setRoot(*shared().root);
    }
    if (traits.device == DeviceUse::Existing) {
        if (Status laidOut = requireLaidOutDevice(); !laidOut) return laidOut;
    }
    routeSystemLog(traits);
    return {};
}

Outcome runGuarded(const CommandTraits& traits, const std::function<Outcome()>& action) {
    try {
        if (Status applied = applySharedOptions(traits); !applied)
            return std::move(applied).error();
        return action();
    } catch (const std::bad_alloc&) {
        return failure("out of memory (the machine could not give this command what it needs)");
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

// One line on stderr, and the exit status it means for the command at `path`.
int report(const Error& error, const std::string& path, bool predicate) {
    const bool coloured = colourAllowed(stderr);
    if (error.kind == Error::Kind::Usage) {
        const std::string prefix =
            alarm(path.empty() ? "duskveil:" : "duskveil " + path + ":", coloured);
        // `duskveil help WORD` names a command that does not exist: the list is the help to read.
        const std::string helpOf = path.empty() || path == "help" ? "" : " " + path;
        std::fprintf(stderr, "%s %s (see `duskveil help%s`)\n", prefix.c_str(),
                     error.message.c_str(), helpOf.c_str());
        return kUsageStatus;
    }
    std::fprintf(stderr, "%s %s\n", alarm("duskveil:", coloured).c_str(), error.message.c_str());
    return predicate ? kUsageStatus : kFailureStatus;
}

// CLI11's words for what it refused, said as this command line says them.
std::string parseFault(const CLI::ParseError& fault, const CLI::App& command) {
    const std::vector<std::string> subcommands = visibleSubcommands(command);
    if (dynamic_cast<const CLI::RequiredError*>(&fault) && !subcommands.empty() &&
        const_cast<CLI::App&>(command).get_subcommands().empty()) {
        std::string list;
        for (std::size_t n = 0; n < subcommands.size(); ++n)
            list += (n == 0 ? "" : n + 1 == subcommands.size() ? " or " : ", ") + subcommands[n];
        return "a command is needed: " + list;
    }
    return fault.what();
}

}  // namespace

void setAction(CLI::App& command, CommandTraits traits, std::function<Outcome()> action) {
    recordTraits(command, traits);
    command.callback([&command, traits, action = std::move(action)] {
        chosen().command = &command;
        chosen().traits = traits;
        chosen().outcome = runGuarded(traits, action);
    });
}

void setExample(CLI::App& command, const std::string& commandLine) {
    command.footer("Example:\n  " + commandLine);
}

Outcome outcomeOf(Status status) {
    if (!status) return std::move(status).error();
    return kSuccess;
}

bool jsonWanted() {
    return shared().json;
}

bool rootGiven() {
    return shared().root.has_value();
}

bool colourOnStdout() {
    return colourAllowed(stdout);
}

void prepareCommandLine(CLI::App& app) {
    app.name("duskveil");
    app.formatter(makeHelpFormatter());
    app.fallthrough();  // inherited: every subcommand passes the shared options up to here
    app.add_option_function<std::string>(
           "--root", [](const std::string& dir) { shared().root = dir; },
           "Device root folder (default: $DUSKVEIL_ROOT, else under $XDG_DATA_HOME)")
        ->option_text("DIR");
    app.add_flag("--json", shared().json, "Print the command's data as JSON");
    app.add_flag("--log", shared().log,
                 "Write the lines logged (to the device's system log) on stderr too");
}

void addHelpCommand(CLI::App& app) {
    CLI::App* help = app.add_subcommand("help", "Print the help of a command");
    auto words = std::make_shared<std::vector<std::string>>();
    help->add_option("COMMAND", *words, "A command, e.g. settings set");
    setExample(*help, "duskveil help settings set");
    setAction(*help, {.device = DeviceUse::None}, [&app, words]() -> Outcome {
        CLI::App* at = &app;
        std::string parentPath = "duskveil";
        for (const std::string& word : *words) {
            CLI::App* next = nullptr;
            for (CLI::App* sub : at->get_subcommands({}))
                if (sub->check_name(word)) next = sub;
            if (next == nullptr) return usageError(unknownCommandMessage({at, word}));
            if (at != &app) parentPath += " " + at->get_name();
            at = next;
        }
        // The formatter itself: App::help would show the help of `help`, the chosen command.
        const std::string name = at == &app ? "duskveil" : parentPath + " " + at->get_name();
        std::cout << at->get_formatter()->make_help(at, name, CLI::AppFormatMode::Normal);
        return kSuccess;
    });
}

int runCommandLine(CLI::App& app, const std::vector<std::string>& args) {
    if (std::optional<UnknownCommand> unknown = findUnknownCommand(app, args))
        return report(usageError(unknownCommandMessage(*unknown)), commandPath(*unknown->parent),
                      false);
    if (std::optional<UnknownOption> unknown = findUnknownOption(app, args))
        return report(usageError(unknownOptionMessage(*unknown)), commandPath(*unknown->command),
                      false);
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
        app.parse(reversed);
    } catch (const CLI::ParseError& fault) {
        if (fault.get_exit_code() == 0) return app.exit(fault);  // --help, --version
        const CLI::App& command = deepestChosen(app);
        return report(usageError(parseFault(fault, command)), commandPath(command), false);
    }
    if (!chosen().outcome)  // no command chose itself: CLI11 refuses that before here
        return report(usageError("a command is needed"), "", false);
    const Outcome& outcome = *chosen().outcome;
    std::fflush(stdout);
    if (!outcome)
        return report(outcome.error(), commandPath(*chosen().command), chosen().traits.predicate);
    if (std::ferror(stdout))
        return report(failure("cannot write the standard output"), commandPath(*chosen().command),
                      chosen().traits.predicate);
    return outcome.value();
}

}  // namespace tools
