// duskveil: the command line of the project.
#include <cstdio>
#include <exception>

#include "platform/device/device_root.h"
#include "tools/commands/command.h"

namespace tools {

void addRootOption(CLI::App& command) {
    command.add_option_function<std::string>(
        "--root", [](const std::string& dir) { device::setRoot(dir); },
        "Device root folder (default: $DUSKVEIL_ROOT, else under $XDG_DATA_HOME)");
}

}  // namespace tools

int main(int argc, char** argv) {
    CLI::App app{"Duskveil: night appearance for the map views of iOS apps, on a simulated device"};
    app.set_version_flag("--version", std::string("duskveil ") + DUSKVEIL_VERSION);
    app.require_subcommand(1);

    tools::addDeviceCommand(app);
    tools::addColorCommand(app);
    tools::addMd5Command(app);
    tools::addSettingsCommand(app);
    tools::addBootCommand(app);
    tools::addLaunchCommand(app);
    tools::addDemoCommand(app);
    tools::addNotifyCommand(app);
    tools::addImageCommand(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const tools::CommandError& e) {
        std::fprintf(stderr, "duskveil: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duskveil: %s\n", e.what());
        return 1;
    }
    return 0;
}
