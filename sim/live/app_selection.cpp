#include "sim/live/app_selection.h"

#include "sim/device/simulated_apps.h"

namespace sim::live {

Result<std::vector<std::string>> appsToStart(const std::vector<std::string>& named) {
    if (named.empty()) {
        std::vector<std::string> ids;
        for (const SimulatedApp& app : installedApps()) ids.push_back(app.bundleId);
        if (ids.empty()) return failure("no apps are installed (run `duskveil device init` first)");
        return ids;
    }
    for (const std::string& id : named) {
        if (!findInstalledApp(id)) return failure("no installed app has bundle identifier " + id);
    }
    return named;
}

}  // namespace sim::live
