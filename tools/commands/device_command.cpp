// duskveil device: lay out a device root and print what it holds; install apps and packages.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/device/device_layout.h"
#include "sim/device/noctis_preferences.h"
#include "sim/device/packages/package_installer.h"
#include "sim/device/simulated_apps.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

void printTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        std::string line = "/" + it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            line += " -> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            line += "/";
        }
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) std::printf("  %s\n", line.c_str());
}

void initCommand() {
    std::filesystem::path root = device::root();
    try {
        sim::initDevice(root);
    } catch (const std::exception& e) {
        throw CommandError("cannot lay out the device at " + root.string() + ": " + e.what());
    }
    std::printf("device root %s\n", root.c_str());
    printTree(root);
}

struct InstallAppArguments {
    std::string name;
    std::string scheme;
    std::string bundleId;
};

void installAppCommand(const InstallAppArguments& arguments) {
    if (!sim::isAppName(arguments.name)) {
        throw CommandError("'" + arguments.name +
                           "' is not an app name (letters, digits, spaces, - _ and ., at most 64)");
    }
    if (!sim::isUrlScheme(arguments.scheme)) {
        throw CommandError("'" + arguments.scheme +
                           "' is not a URL scheme (a letter, then letters, digits, + - .)");
    }
    sim::SimulatedApp app;
    app.name = arguments.name;
    app.urlSchemes = {arguments.scheme};
    app.bundleId =
        arguments.bundleId.empty() ? "com.example." + arguments.scheme : arguments.bundleId;
    if (!sim::installApp(app)) throw CommandError("cannot install " + app.devicePath());
    std::printf("installed %s (%s), handling %s:\n", app.devicePath().c_str(), app.bundleId.c_str(),
                arguments.scheme.c_str());
}

void noctisCommand(const std::string& state) {
    sim::NoctisState wanted = state == "on"    ? sim::NoctisState::On
                              : state == "off" ? sim::NoctisState::Off
                                               : sim::NoctisState::Absent;
    if (!sim::setNoctis(wanted))
        throw CommandError("cannot change " + std::string(sim::kNoctisPreferencesPath));
    if (wanted == sim::NoctisState::Absent) {
        std::printf("removed %s\n", sim::kNoctisPreferencesPath.data());
    } else {
        std::printf("wrote %s: %s = %s\n", sim::kNoctisPreferencesPath.data(),
                    sim::kNoctisDarkModeKey.data(), state == "on" ? "true" : "false");
    }
}

void installPackageCommand(const std::string& file) {
    sim::packages::PackageReport report = sim::packages::installPackage(device::root(), file);
    if (!report.ok()) throw CommandError("cannot install " + file + ": " + report.error);
    std::printf("%s %s %s (%zu paths) into %s\n", report.reinstalled ? "reinstalled" : "installed",
                report.package.c_str(), report.version.c_str(), report.paths,
                device::root().c_str());
}

void removePackageCommand(const std::string& name) {
    sim::packages::PackageReport report = sim::packages::removePackage(device::root(), name);
    if (!report.ok()) throw CommandError("cannot remove " + name + ": " + report.error);
    std::printf("removed %s %s from %s\n", report.package.c_str(), report.version.c_str(),
                device::root().c_str());
}

}  // namespace

void addDeviceCommand(CLI::App& app) {
    CLI::App* device = app.add_subcommand("device", "Lay out and change the simulated device");
    device->require_subcommand(1);
    CLI::App* init =
        device->add_subcommand("init", "Lay out a device root with everything installed");
    addRootOption(*init);
    init->callback(initCommand);

    auto install = std::make_shared<InstallAppArguments>();
    CLI::App* installApp =
        device->add_subcommand("install-app", "Install an app that handles a URL scheme");
    addRootOption(*installApp);
    installApp->add_option("name", install->name, "The app's name: /Applications/<NAME>.app")
        ->required();
    installApp->add_option("--scheme", install->scheme, "The URL scheme it handles, e.g. tweetbot")
        ->required();
    installApp->add_option("--bundle-id", install->bundleId,
                           "Its bundle identifier (default: com.example.<SCHEME>)");
    installApp->callback([install] { installAppCommand(*install); });

    auto noctisState = std::make_shared<std::string>();
    CLI::App* noctis = device->add_subcommand(
        "noctis",
        "Play the outside dark-mode tweak: write its preference file (on/off) or remove it");
    addRootOption(*noctis);
    noctis->add_option("state", *noctisState, "on, off or absent")
        ->required()
        ->check(CLI::IsMember({"on", "off", "absent"}));
    noctis->callback([noctisState] { noctisCommand(*noctisState); });

    auto packageFile = std::make_shared<std::string>();
    CLI::App* installPackage = device->add_subcommand(
        "install-package", "Install a .deb package into the device, as the device's dpkg does");
    addRootOption(*installPackage);
    installPackage->add_option("file", *packageFile, "The package file, e.g. NAME_VERSION_ARCH.deb")
        ->required();
    installPackage->callback([packageFile] { installPackageCommand(*packageFile); });

    auto packageName = std::make_shared<std::string>();
    CLI::App* removePackage = device->add_subcommand(
        "remove-package", "Remove an installed package and its files from the device");
    addRootOption(*removePackage);
    removePackage
        ->add_option("name", *packageName, "The package's name, e.g. com.kestrane.duskveil")
        ->required();
    removePackage->callback([packageName] { removePackageCommand(*packageName); });
}

}  // namespace tools
