#include "tools/commands/command_table.h"

#include <string>

#include "tools/cli/command_line.h"
#include "tools/commands/command.h"

// Every top-level command of `duskveil`, one row each, in the order `duskveil help` lists them.
// A row names the function that adds the command with all of its subcommands; the command's
// own file under tools/commands/ defines it, and the build compiles every file there.
#define DUSKVEIL_COMMAND_TABLE(ROW) \
    ROW(addDeviceCommand)           \
    ROW(addColorCommand)            \
    ROW(addMd5Command)              \
    ROW(addSettingsCommand)         \
    ROW(addBootCommand)             \
    ROW(addLaunchCommand)           \
    ROW(addDemoCommand)             \
    ROW(addNotifyCommand)           \
    ROW(addImageCommand)            \
    ROW(addDefaultsCommand)         \
    ROW(addPlistCommand)            \
    ROW(addAppCommand)              \
    ROW(addAppsCommand)             \
    ROW(addScreenshotCommand)       \
    ROW(addRecordCommand)           \
    ROW(addOpenUrlCommand)          \
    ROW(addLogCommand)              \
    ROW(addConsoleCommand)          \
    ROW(addMapCommand)

namespace tools {

#define DUSKVEIL_DECLARE_COMMAND(add) void add(CLI::App& app);
DUSKVEIL_COMMAND_TABLE(DUSKVEIL_DECLARE_COMMAND)
#undef DUSKVEIL_DECLARE_COMMAND

void buildCommandLine(CLI::App& app) {
    app.description(
        "Duskveil: night appearance for the map views of iOS apps, on a simulated device");
    prepareCommandLine(app);
    app.set_version_flag("--version", std::string("duskveil ") + DUSKVEIL_VERSION);
    app.require_subcommand(1);
    setExample(app, "duskveil help settings");
#define DUSKVEIL_ADD_COMMAND(add) add(app);
    DUSKVEIL_COMMAND_TABLE(DUSKVEIL_ADD_COMMAND)
#undef DUSKVEIL_ADD_COMMAND
    addHelpCommand(app);
}

}  // namespace tools
