// The whole `duskveil` command line: the shared options, every command of the table in
// command_table.cpp, and `duskveil help`.
#pragma once

#include <CLI/CLI.hpp>

namespace tools {

// Makes `app` the `duskveil` application with every command. Build it once per process:
// the commands keep their parsed arguments in state of their own.
void buildCommandLine(CLI::App& app);

}  // namespace tools
