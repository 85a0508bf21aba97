// What every subcommand of `duskveil` offers: a function that adds it to the application, and
// an action that answers an Outcome. The command line's boundary (tools/cli) turns an Outcome
// into an exit status and an Error into one line on stderr:
//   0  success (a predicate's "yes")
//   1  failure (a predicate's "no")
//   2  usage error, naming `duskveil help COMMAND`; a predicate's error of any kind
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "sim/result.h"

namespace tools {

using sim::Error;
using sim::failure;
using sim::Result;
using sim::Status;
using sim::usageError;

// The exit status a command ends with, or the Error that stopped it.
using Outcome = Result<int>;
inline constexpr int kSuccess = 0;

// Whether a command works on a device root, and whether that root must already hold one.
enum class DeviceUse {
    Existing,  // refuses a root that `duskveil device init` has not laid out
    LaysOut,   // lays out the root itself (`device init`, `demo`)
    None,      // works on files and text only, and says so
};

struct CommandTraits {
    // The safe use is the default: a command that forgets to say works on no unready root.
    DeviceUse device = DeviceUse::Existing;
    bool json = false;       // prints data, and prints it as JSON under --json
    bool predicate = false;  // answers yes (0) or no (1) by its exit status, as test(1)
    // A long-running process whose stderr is its log (an app, boot, the console): the lines
    // it logs go there as well as to the device's system log, not only under --log.
    bool logsToStderr = false;
};

// Makes `command` run `action` when chosen, after the options every command shares were
// checked against its traits.
void setAction(CLI::App& command, CommandTraits traits, std::function<Outcome()> action);
// The one example that `--help` of `command` shows, a full command line.
void setExample(CLI::App& command, const std::string& commandLine);
// An Outcome from a Status: success, or its Error.
Outcome outcomeOf(Status status);

// Whether --json was given (before or after the subcommand).
bool jsonWanted();
// Whether --root was given; the device root itself is device::root().
bool rootGiven();
// Whether standard output is a terminal that may be coloured (never under NO_COLOR).
bool colourOnStdout();

// The top-level commands are listed once, in tools/commands/command_table.cpp. These are parts
// of a command kept in a file of their own, which the command's own file adds to it:
// device boot|shutdown|status, into the device command (tools/commands/device_command.cpp).
void addDeviceLiveCommands(CLI::App& device);
// image diff, into the image command (tools/commands/image_command.cpp).
void addImageDiffCommand(CLI::App& image);

// `defaults write`'s type words (-bool, -int, -float, -string) as this command line reads them.
void acceptDefaultsTypeSpelling(std::vector<std::string>& args);

}  // namespace tools
