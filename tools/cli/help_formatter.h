// Help texts as people read them: each command's help lists, besides its own options, the
// options it shares with the commands above it (--root, --json, image's --scale) when they
// apply to it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/commands/command.h"

namespace tools {

// Remembers what `command` does with the shared options, for its help.
void recordTraits(const CLI::App& command, CommandTraits traits);
// What `command` was recorded to do with them; none for a command that only groups others.
std::optional<CommandTraits> recordedTraits(const CLI::App& command);
// The operands `command`'s usage line names, for a command whose words CLI11 cannot show as
// they are typed (one positional taking one or two words: "[BUNDLE_ID] OUT").
void setOperands(const CLI::App& command, std::string operands);

// The formatter every command's help is made with; set on the application before any
// subcommand is added, so each inherits it.
std::shared_ptr<CLI::Formatter> makeHelpFormatter();

}  // namespace tools
