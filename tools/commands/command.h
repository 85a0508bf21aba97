// What every subcommand of `duskveil` offers: a function that adds it to the application.
#pragma once

#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>

namespace tools {

// A failure the user should read: main prints "duskveil: <what>" and exits with status 1.
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Adds `--root DIR` to a subcommand; when given, it becomes the device root of this process
// and of every process it starts.
void addRootOption(CLI::App& command);

// One line per subcommand file; main calls each of them.
void addDeviceCommand(CLI::App& app);
void addColorCommand(CLI::App& app);
void addMd5Command(CLI::App& app);
void addSettingsCommand(CLI::App& app);
void addBootCommand(CLI::App& app);
void addLaunchCommand(CLI::App& app);
void addDemoCommand(CLI::App& app);
void addNotifyCommand(CLI::App& app);
void addImageCommand(CLI::App& app);

}  // namespace tools
