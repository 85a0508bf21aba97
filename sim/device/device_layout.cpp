#include "sim/device/device_layout.h"

#include <system_error>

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

// Every fault of a layout is said the same way: the root, then what went wrong there.
Error layOutFault(const fs::path& root, const std::string& what) {
    return failure("cannot lay out the device at " + root.string() + ": " + what);
}

// A system call's fault on one path, in the words of the system's own message.
Error layOutFault(const fs::path& root, const std::error_code& ec, const fs::path& path) {
    return layOutFault(root, ec.message() + " (" + path.string() + ")");
}

// The simulated device's own files, copied over whatever an earlier layout left.
Status copyDeviceFiles(const fs::path& from, const fs::path& root) {
    std::error_code ec;
    fs::recursive_directory_iterator it(from, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        fs::path target = root / it->path().lexically_relative(from);
        std::error_code step;
        if (it->is_directory(step)) {
            fs::create_directories(target, step);
        } else if (!step) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, step);
        }
        if (step) return layOutFault(root, step, target);
    }
    if (ec) return layOutFault(root, ec, from);
    return {};
}

// "/User" is a link to "/var/mobile", as on a device; a folder or file of that name left there
// is not replaced, since it may hold the user's own files.
Status linkUserFolder(const fs::path& root) {
    const fs::path user = root / "User";
    std::error_code ec;
    if (fs::is_symlink(user, ec)) return {};
    if (fs::exists(user, ec)) {
        return layOutFault(root, user.string() +
                                     " exists and is not a link; on a device \"/User\" is a link "
                                     "to /var/mobile, so move it away and run init again");
    }
    fs::create_directory_symlink("var/mobile", user, ec);
    if (ec) return layOutFault(root, ec, user);
    return {};
}

}  // namespace

Status initDevice(const fs::path& root) {
    // Said before anything is written: a root over the machine's own "/" would replace its
    // files.
    if (std::optional<std::string> refusal = device::rootRefusal(root)) return failure(*refusal);
    // The apps' Info.plist files are written through device paths, under the current root.
    device::setRoot(root);
    for (const std::string& folder : deviceFolders()) {
        const fs::path place = root / folder.substr(1);
        std::error_code ec;
        fs::create_directories(place, ec);
        if (ec) return layOutFault(root, ec, place);
    }
    if (Status linked = linkUserFolder(root); !linked) return linked;
    Result<fs::path> data = deviceDataFolder();
    if (!data) return layOutFault(root, data.error().message);
    if (Status copied = copyDeviceFiles(*data / "device", root); !copied) return copied;
    for (const auto* apps : {&builtInApps(), &systemApps()}) {
        for (const SimulatedApp& app : *apps) {
            if (Status installed = installApp(app); !installed)
                return layOutFault(root, installed.error().message);
        }
    }
    // The product arrives as a package, as on a device: whatever the package holds is what
    // the device holds.
    if (Status recorded = packages::recordBasePackages(root); !recorded)
        return layOutFault(root, recorded.error().message);
    Result<std::vector<fs::path>> bundled = bundledPackages();
    if (!bundled) return layOutFault(root, bundled.error().message);
    for (const fs::path& package : *bundled) {
        Result<packages::PackageReport> report = packages::installPackage(root, package);
        if (!report)
            return layOutFault(
                root, "cannot install " + package.string() + ": " + report.error().message);
    }
    return {};
}

}  // namespace sim
