/*
 * Settles the bundle identifiers a boot starts and words the reason for each installed app that a
 * boot without names leaves out. Both functions read the installed apps afresh on each call and
 * change nothing on the device.
 */
#include "sim/live/app_selection.h"

#include "sim/device/bundle_identifier.h"
#include "sim/device/simulated_apps.h"

namespace sim::live {

Result<std::vector<std::string>> appsToStart(const std::vector<std::string>& named) {
    if (named.empty()) {
        std::vector<std::string> ids;
        for (const SimulatedApp& app : installedApps()) {
            if (isBundleIdentifier(app.bundleId)) ids.push_back(app.bundleId);
        }
        if (ids.empty()) return failure("no apps are installed (run `duskveil device init` first)");
        return ids;
    }
    // The first bad name refuses the whole list, so no part of it is returned. The form is checked
    // before the lookup, which gives a malformed name its own message.
    for (const std::string& id : named) {
        if (Status valid = checkBundleIdentifier(id); !valid) return std::move(valid).error();
        if (!findInstalledApp(id)) return failure("no installed app has bundle identifier " + id);
    }
    return named;
}

std::vector<std::string> appsSkipped() {
    std::vector<std::string> skipped;
    for (const SimulatedApp& app : installedApps()) {
        if (Status valid = checkBundleIdentifier(app.bundleId); !valid)
            skipped.push_back("skipping " + app.devicePath() + ": " + valid.error().message +
                              "; `duskveil device remove-app` removes it");
    }
    return skipped;
}

}  // namespace sim::live
