// Finding one's way in the tree of subcommands: a command's full name, its visible
// subcommands, and the first word of a command line that names no command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace tools {

// "settings set" for the subcommand set of settings; "" for the application itself.
std::string commandPath(const CLI::App& command);
// The names of the subcommands `duskveil help` lists (internal ones left out).
std::vector<std::string> visibleSubcommands(const CLI::App& command);
// The deepest subcommand that a parse (finished or failed) entered.
const CLI::App& deepestChosen(const CLI::App& app);

struct UnknownCommand {
    const CLI::App* parent;  // where the word was looked up
    std::string word;
};
// The first word of `args` that stands where a subcommand of `app` (or of the subcommand it
// chose) belongs and names none, skipping options and their values.
std::optional<UnknownCommand> findUnknownCommand(CLI::App& app,
                                                 const std::vector<std::string>& args);
// "'bogus' is not a duskveil command; did you mean 'boot'?"
std::string unknownCommandMessage(const UnknownCommand& unknown);

struct UnknownOption {
    const CLI::App* command;  // the deepest command chosen where the word stands
    std::string word;         // as typed, without "=VALUE"
};
// The first word of `args` that looks like an option and that neither the command it stands
// after nor any command above it knows. Values of options, negative numbers, "-" and whatever
// follows "--" are no options.
std::optional<UnknownOption> findUnknownOption(CLI::App& app, const std::vector<std::string>& args);
// "unknown option '--folow'; did you mean '--follow'?"
std::string unknownOptionMessage(const UnknownOption& unknown);

}  // namespace tools
