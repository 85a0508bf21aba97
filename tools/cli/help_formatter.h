// Help texts as people read them: each command's help lists, besides its own options, the
// options it shares with the commands above it (--root, --json, image's --scale) when they
// apply to it.
#pragma once

#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "tools/commands/command.h"

namespace tools {

// Remembers what `command` does with the shared options, for its help.
void recordTraits(const CLI::App& command, CommandTraits traits);
// What `command` was recorded to do with them; none for a command that only groups others.
std::optional<CommandTraits> recordedTraits(const CLI::App& command);

// The formatter every command's help is made with; set on the application before any
// subcommand is added, so each inherits it.
std::shared_ptr<CLI::Formatter> makeHelpFormatter();

}  // namespace tools
