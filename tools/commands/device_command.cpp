// duskveil device init: lay out a device root and print what it holds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/device/device_layout.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

void printTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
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
    } catch (const std::filesystem::filesystem_error& e) {
        throw CommandError("cannot lay out the device at " + root.string() + ": " + e.code().message());
    }
    std::printf("device root %s\n", root.c_str());
    printTree(root);
}

}  // namespace

void addDeviceCommand(CLI::App& app) {
    CLI::App* device = app.add_subcommand("device", "Lay out and change the simulated device");
    device->require_subcommand(1);
    CLI::App* init = device->add_subcommand("init", "Lay out a device root with everything installed");
    addRootOption(*init);
    init->callback(initCommand);
}

}  // namespace tools
