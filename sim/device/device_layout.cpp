#include "sim/device/device_layout.h"

#include <stdexcept>

#include "platform/device/device_root.h"
#include "sim/device/device_data.h"
#include "sim/device/packages/package_installer.h"
#include "sim/device/simulated_apps.h"
#include "sim/device/system_apps.h"

namespace sim {

namespace fs = std::filesystem;

const std::vector<std::string>& deviceFolders() {
    static const std::vector<std::string> folders = {
        "/Applications",
        "/Library/MobileSubstrate/DynamicLibraries",
        "/Library/PreferenceBundles",
        "/Library/PreferenceLoader/Preferences",
        "/System/Library/PrivateFrameworks",
        "/usr/bin",
        "/var/lib/dpkg/info",
        "/var/mobile/Library/Preferences",
        std::string(device::kRunFolder),
    };
    return folders;
}

namespace {

// The simulated device's own files, copied over whatever an earlier layout left.
void copyDeviceFiles(const fs::path& from, const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        fs::path target = root / entry.path().lexically_relative(from);
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace

void initDevice(const fs::path& root) {
    // The apps' Info.plist files are written through device paths, under the current root.
    // First of all, since it refuses a root that is the machine's own "/" before any write.
    device::setRoot(root);
    for (const std::string& folder : deviceFolders()) {
        fs::create_directories(root / folder.substr(1));
    }
    fs::path user = root / "User";
    if (!fs::is_symlink(user)) fs::create_directory_symlink("var/mobile", user);
    copyDeviceFiles(deviceDataFolder() / "device", root);
    for (const auto* apps : {&builtInApps(), &systemApps()}) {
        for (const SimulatedApp& app : *apps) {
            if (!installApp(app)) {
                throw fs::filesystem_error("cannot write the Info.plist of " + app.devicePath(),
                                           std::make_error_code(std::errc::io_error));
            }
        }
    }
    // The product arrives as a package, as on a device: whatever the package holds is what
    // the device holds.
    packages::recordBasePackages(root);
    for (const fs::path& package : bundledPackages()) {
        Result<packages::PackageReport> report = packages::installPackage(root, package);
        if (!report)
            throw std::runtime_error("cannot install " + package.string() + ": " +
                                     report.error().message);
    }
}

}  // namespace sim
