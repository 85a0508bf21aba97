// The command line's boundary: the options every command shares, `duskveil help`, and the one
// place where an Outcome becomes an exit status and an Error one line on stderr.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace tools {

// Names the application, adds the shared options (--root DIR, --json) and lets every
// subcommand added afterwards take them before or after its own words. Call first.
void prepareCommandLine(CLI::App& app);
// Adds `duskveil help [COMMAND...]`. Call after every other subcommand is added.
void addHelpCommand(CLI::App& app);
// Parses the arguments (without the program's name), runs the chosen command and answers the
// process's exit status.
int runCommandLine(CLI::App& app, const std::vector<std::string>& args);

}  // namespace tools
