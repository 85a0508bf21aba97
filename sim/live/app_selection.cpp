#include "sim/live/app_selection.h"

#include "sim/device/simulated_apps.h"
#include "sim/live/app_link.h"

namespace sim::live {

std::vector<std::string> appsToStart(const std::vector<std::string>& named) {
    if (named.empty()) {
        std::vector<std::string> ids;
        for (const SimulatedApp& app : installedApps()) ids.push_back(app.bundleId);
        if (ids.empty())
            throw LiveError("no apps are installed (run `duskveil device init` first)");
        return ids;
    }
    for (const std::string& id : named) {
        if (!findInstalledApp(id)) throw LiveError("no installed app has bundle identifier " + id);
    }
    return named;
}

}  // namespace sim::live
