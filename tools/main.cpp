// duskveil: the command line of the project.
#include "tools/cli/command_line.h"
#include "tools/cli/completion.h"
#include "tools/commands/command.h"

int main(int argc, char** argv) {
    CLI::App app{"Duskveil: night appearance for the map views of iOS apps, on a simulated device"};
    tools::prepareCommandLine(app);
    app.set_version_flag("--version", std::string("duskveil ") + DUSKVEIL_VERSION);
    app.require_subcommand(1);
    tools::setExample(app, "duskveil help settings");

    tools::addDeviceCommand(app);
    tools::addColorCommand(app);
    tools::addMd5Command(app);
    tools::addSettingsCommand(app);
    tools::addBootCommand(app);
    tools::addLaunchCommand(app);
    tools::addDemoCommand(app);
    tools::addNotifyCommand(app);
    tools::addImageCommand(app);
    tools::addImageDiffCommand(*app.get_subcommand("image"));
    tools::addDefaultsCommand(app);
    tools::addPlistCommand(app);
    tools::addDeviceLiveCommands(app);
    tools::addAppCommand(app);
    tools::addAppsCommand(app);
    tools::addScreenshotCommand(app);
    tools::addRecordCommand(app);
    tools::addOpenUrlCommand(app);
    tools::addLogCommand(app);
    tools::addConsoleCommand(app);
    tools::addMapCommand(app);
    tools::addHelpCommand(app);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == tools::kCompleteCommand)
        return tools::runCompletion(app, {args.begin() + 1, args.end()});
    tools::acceptDefaultsTypeSpelling(args);
    return tools::runCommandLine(app, args);
}
