// duskveil device: lay out a device root and print what it holds; install apps and packages.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/backboardd/boot_lock.h"
#include "sim/device/bundle_identifier.h"
#include "sim/device/device_erase.h"
#include "sim/device/device_layout.h"
#include "sim/device/noctis_preferences.h"
#include "sim/device/packages/package_installer.h"
#include "sim/device/simulated_apps.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"

namespace tools {

namespace {

// Every path under the root as a device path, folders ending in "/", links with their target.
std::vector<std::string> treeOf(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // With the root /tmp/device, the folder /tmp/device/var/log becomes "/var/log" here and
        // "/var/log/" below.
        std::string line = "/" + it->path().lexically_relative(root).string();
        // The link test has to come first: is_directory() follows links, so a link to a folder
        // would otherwise be printed as a plain folder, without its target.
        if (it->is_symlink()) {
            line += " -> " + fs::read_symlink(it->path()).string();
            // A link is shown by its one line; nothing behind it is walked.
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            line += "/";
        }
        lines.push_back(std::move(line));
    }
    // The iterator's order is unspecified, so the lines are sorted to make the output the same for
    // the same tree.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Lays out first and walks the same root afterwards, so the tree shown is what is on disk after
// the layout and not a list of what was intended. An error from the layout ends the command before
// anything is printed.
Outcome initCommand() {
    std::filesystem::path root = device::root();
    if (sim::Status laid = sim::initDevice(root); !laid) return std::move(laid).error();
    const std::vector<std::string> tree = treeOf(root);
    if (jsonWanted()) {
        printJson(Json{{"root", root.string()}, {"paths", tree}});
        return kSuccess;
    }
    std::printf("device root %s\n", root.c_str());
    for (const auto& line : tree) std::printf("  %s\n", line.c_str());
    return kSuccess;
}

// A booted device's processes work in its files; erasing them under it would leave it running
// on a half-made device. The start lock is held through the erase so that no background boot
// begins meanwhile.
Outcome eraseCommand() {
    const std::filesystem::path root = device::root();
    const std::string booted = "the device at " + root.string() +
                               " is booted: shut it down first (`duskveil device shutdown`)";
    // There are three results to tell apart: an error, which is passed on; an empty optional,
    // which is answered like a booted device; and the lock itself. `starting` owns the lock, so it
    // must stay in scope until eraseDevice has returned.
    Result<std::optional<sim::BootStartLock>> starting = sim::BootStartLock::acquire();
    if (!starting) return std::move(starting).error();
    // The boot lock is asked about only with the start lock in hand. The other way round, a boot
    // could begin between the two checks and the erase would run under it.
    if (!*starting || sim::BootLock::held()) return failure(booted);
    if (Status erased = sim::eraseDevice(root); !erased) return std::move(erased).error();
    std::printf("erased %s: a fresh device\n", root.c_str());
    return kSuccess;
}

// The values of one install-app call, filled in by the parser. An empty bundleId means that the
// option was not given, and installAppCommand then derives one from the scheme.
struct InstallAppArguments {
    std::string name;
    std::string scheme;
    std::string bundleId;
};

// The name and the scheme are checked before anything is built from them, since the scheme may
// become part of the identifier. Those two refusals are usage errors; a refused identifier comes
// back with checkBundleIdentifier's own error instead.
Outcome installAppCommand(const InstallAppArguments& arguments) {
    if (!sim::isAppName(arguments.name)) {
        return usageError("'" + arguments.name +
                          "' is not an app name (letters, digits, spaces, - _ and ., at most 64)");
    }
    if (!sim::isUrlScheme(arguments.scheme)) {
        return usageError("'" + arguments.scheme +
                          "' is not a URL scheme (a letter, then letters, digits, + - .)");
    }
    sim::SimulatedApp app;
    app.name = arguments.name;
    app.urlSchemes = {arguments.scheme};
    app.bundleId = arguments.bundleId;
    if (app.bundleId.empty()) {
        // A scheme may hold '+', which no bundle identifier does.
        app.bundleId = "com.example." + arguments.scheme;
        // The scheme "web+maps" gives com.example.web-maps.
        std::replace(app.bundleId.begin(), app.bundleId.end(), '+', '-');
    }
    // This runs on a derived identifier as well as on one given with --bundle-id, so installApp
    // gets neither unchecked.
    if (Status valid = sim::checkBundleIdentifier(app.bundleId); !valid)
        return std::move(valid).error();
    if (Status installed = sim::installApp(app); !installed)
        return failure("cannot install " + app.devicePath() + ": " + installed.error().message);
    // The scheme is followed by a colon, as it stands in a URL: "handling tweetbot:".
    std::printf("installed %s (%s), handling %s:\n", app.devicePath().c_str(), app.bundleId.c_str(),
                arguments.scheme.c_str());
    return kSuccess;
}

// Matches the installed identifiers exactly as given, unchecked, so that an app whose id the
// rule refuses (one put there by hand) can be removed too.
Outcome removeAppCommand(const std::string& bundleId) {
    // The result is a list, so each app removed under the identifier gets a line of its own.
    Result<std::vector<sim::SimulatedApp>> removed = sim::removeInstalledApp(bundleId);
    if (!removed) return std::move(removed).error();
    for (const sim::SimulatedApp& app : *removed)
        std::printf("removed %s\n", app.devicePath().c_str());
    return kSuccess;
}

// Absent is the state that takes the preference file away; the other two write it. The message
// mirrors this: "on" is shown as true and "off" as false.
Outcome noctisCommand(const std::string& state) {
    // The option's choices are the three names, so every state given is one of them.
    sim::NoctisState wanted = sim::noctisStateNamed(state).value_or(sim::NoctisState::Absent);
    if (Status set = sim::setNoctis(wanted); !set) return std::move(set).error();
    if (wanted == sim::NoctisState::Absent) {
        // printf's %s reads up to a null byte, so passing data() relies on the constants' text
        // being null-terminated. Keep that in mind when changing how they are defined.
        std::printf("removed %s\n", duskveil::kNoctisSettingsPath.data());
    } else {
        std::printf("wrote %s: %s = %s\n", duskveil::kNoctisSettingsPath.data(),
                    duskveil::kNoctisDarkModeKey.data(), state == "on" ? "true" : "false");
    }
    return kSuccess;
}

// The outcome is worded from the installer's report and not from the file name given: the report
// holds the package's name and version, and says whether this was a reinstallation.
Outcome installPackageCommand(const std::string& file) {
    Result<sim::packages::PackageReport> report =
        sim::packages::installPackage(device::root(), file);
    if (!report) return failure("cannot install " + file + ": " + report.error().message);
    std::printf("%s %s %s (%zu paths) into %s\n", report->reinstalled ? "reinstalled" : "installed",
                report->package.c_str(), report->version.c_str(), report->paths,
                device::root().c_str());
    return kSuccess;
}

// The caller gives only a name, so the version printed is the one in the report of what was
// removed.
Outcome removePackageCommand(const std::string& name) {
    Result<sim::packages::PackageReport> report =
        sim::packages::removePackage(device::root(), name);
    if (!report) return failure("cannot remove " + name + ": " + report.error().message);
    std::printf("removed %s %s from %s\n", report->package.c_str(), report->version.c_str(),
                device::root().c_str());
    return kSuccess;
}

}  // namespace

// Registers the subcommands; the operands get their values later, when the command line is parsed.
// That is why they sit in shared_ptrs: CLI11 keeps a reference to the variable, and the action's
// lambda holds a copy of the pointer that keeps the variable alive. A plain local captured by
// reference would dangle.
void addDeviceCommand(CLI::App& app) {
    CLI::App* device = app.add_subcommand("device", "Lay out and change the simulated device");
    // Exactly one subcommand is needed, so `duskveil device` alone is a parse error.
    device->require_subcommand(1);
    setExample(*device, "duskveil device init --root /tmp/device");
    CLI::App* init =
        device->add_subcommand("init", "Lay out a device root with everything installed");
    setExample(*init, "duskveil device init --root /tmp/device");
    // The json trait goes with the jsonWanted() branch in initCommand. The other actions set in
    // this function print text only and do not ask for it.
    setAction(*init, {.device = DeviceUse::LaysOut, .json = true}, initCommand);

    CLI::App* erase = device->add_subcommand(
        "erase",
        "Put the device back to a fresh one: its preferences, extra apps and packages, logs and "
        "run folder removed, the product installed again (refused while booted)");
    setExample(*erase, "duskveil device erase --root /tmp/device");
    setAction(*erase, {}, eraseCommand);

    auto install = std::make_shared<InstallAppArguments>();
    CLI::App* installApp =
        device->add_subcommand("install-app", "Install an app that handles a URL scheme");
    installApp->add_option("NAME", install->name, "The app's name: /Applications/<NAME>.app")
        ->required();
    installApp->add_option("--scheme", install->scheme, "The URL scheme it handles, e.g. tweetbot")
        ->required();
    // This option is not required; left out, the string stays empty, which installAppCommand takes
    // as the request for the default.
    installApp->add_option("--bundle-id", install->bundleId,
                           "Its bundle identifier (default: com.example.<SCHEME>)");
    setExample(*installApp, "duskveil device install-app Tweetbot --scheme tweetbot");
    setAction(*installApp, {}, [install] { return installAppCommand(*install); });

    auto removedId = std::make_shared<std::string>();
    CLI::App* removeApp = device->add_subcommand(
        "remove-app", "Remove the installed app whose bundle identifier is exactly the one given");
    removeApp->add_option("BUNDLE_ID", *removedId, "The app's bundle identifier, as installed")
        ->required();
    setExample(*removeApp, "duskveil device remove-app com.example.tweetbot");
    setAction(*removeApp, {}, [removedId] { return removeAppCommand(*removedId); });

    auto noctisState = std::make_shared<std::string>();
    CLI::App* noctis = device->add_subcommand(
        "noctis",
        "Play the outside dark-mode tweak: write its preference file (on/off) or remove it");
    // A new state must be added here and to sim::noctisStateNamed together. A word accepted here
    // but unknown to that lookup would fall back to Absent in noctisCommand and remove the file.
    noctis->add_option("STATE", *noctisState, "on, off or absent")
        ->required()
        ->check(CLI::IsMember({"on", "off", "absent"}));
    setExample(*noctis, "duskveil device noctis on");
    setAction(*noctis, {}, [noctisState] { return noctisCommand(*noctisState); });

    auto packageFile = std::make_shared<std::string>();
    CLI::App* installPackage = device->add_subcommand(
        "install-package", "Install a .deb package into the device, as the device's dpkg does");
    installPackage->add_option("FILE", *packageFile, "The package file, e.g. NAME_VERSION_ARCH.deb")
        ->required();
    setExample(
        *installPackage,
        "duskveil device install-package com.kestrane.duskveil_0.1.0_duskveil-sim-amd64.deb");
    setAction(*installPackage, {}, [packageFile] { return installPackageCommand(*packageFile); });

    auto packageName = std::make_shared<std::string>();
    CLI::App* removePackage = device->add_subcommand(
        "remove-package", "Remove an installed package and its files from the device");
    removePackage
        ->add_option("NAME", *packageName, "The package's name, e.g. com.kestrane.duskveil")
        ->required();
    setExample(*removePackage, "duskveil device remove-package com.kestrane.duskveil");
    setAction(*removePackage, {}, [packageName] { return removePackageCommand(*packageName); });

    // boot, shutdown and status are added to the same `device` command, so they count towards the
    // one subcommand required above.
    addDeviceLiveCommands(*device);
}

}  // namespace tools
