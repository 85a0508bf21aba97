#include "sim/device/device_layout.h"

#include "platform/device/device_root.h"
#include "sim/device/simulated_apps.h"
#include "sim/device_artifacts.h"

namespace sim {

const std::vector<std::string>& deviceFolders() {
    static const std::vector<std::string> folders = {
        "/Applications",
        "/Library/MobileSubstrate/DynamicLibraries",
        "/Library/PreferenceBundles",
        "/Library/PreferenceLoader/Preferences",
        "/System/Library/PrivateFrameworks",
        "/usr/bin",
        "/var/mobile/Library/Preferences",
        std::string(device::kRunFolder),
    };
    return folders;
}

void initDevice(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    // The apps' Info.plist files are written through device paths, under the current root.
    // First of all, since it refuses a root that is the machine's own "/" before any write.
    device::setRoot(root);
    for (const std::string& folder : deviceFolders()) {
        fs::create_directories(root / folder.substr(1));
    }
    fs::path user = root / "User";
    if (!fs::is_symlink(user)) fs::create_directory_symlink("var/mobile", user);
    for (const Artifact* a = kDeviceArtifacts; a->builtPath; ++a) {
        fs::path target = root / std::string(a->devicePath).substr(1);
        fs::create_directories(target.parent_path());
        fs::copy_file(a->builtPath, target, fs::copy_options::overwrite_existing);
    }
    for (const SimulatedApp& app : builtInApps()) {
        if (!installApp(app)) {
            throw fs::filesystem_error("cannot write the Info.plist of " + app.devicePath(),
                                       std::make_error_code(std::errc::io_error));
        }
    }
}

}  // namespace sim
