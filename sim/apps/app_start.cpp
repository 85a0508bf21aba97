#include "sim/apps/app_start.h"

#include <stdlib.h>
#include <sys/prctl.h>

#include <cstdio>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/substrate/loader.h"
#include "sim/maps/map_classes.h"

namespace sim::apps {

namespace {

// Frameworks the app loads only when it first needs one of their classes.
std::vector<std::string> onDemandFrameworksOf(const NSBundle* bundle) {
    std::vector<std::string> paths;
    if (!bundle) return paths;
    if (auto* list =
            objc::cast<NSArray>(bundle->infoDictionary()->objectForKey(kOnDemandFrameworksKey))) {
        for (const auto& element : list->objects()) {
            if (auto* path = objc::cast<NSString>(element.get())) paths.push_back(path->utf8());
        }
    }
    return paths;
}

}  // namespace

std::optional<StartedApp> startApp(const std::string& bundleId, const char* tool) {
    std::optional<SimulatedApp> app = findInstalledApp(bundleId);
    if (!app) {
        std::fprintf(stderr, "%s: no installed app has bundle identifier %s\n", tool,
                     bundleId.c_str());
        return std::nullopt;
    }
    // Before anything asks for the main bundle: it is read once and kept.
    ::setenv(foundation::kMainBundleVariable, app->devicePath().c_str(), 1);
    ::prctl(PR_SET_NAME, app->name.substr(0, 15).c_str(), 0, 0, 0);

    if (!sim::maps::registerMapClasses(app->mapClasses)) {
        std::fprintf(stderr, "%s: %s carries a map class that the simulated device does not know\n",
                     tool, app->devicePath().c_str());
        return std::nullopt;
    }
    // Every app links UIKit: filters that name it match every app.
    substrate::loadMatchingLibraries(substrate::currentProcess({"com.apple.UIKit"}));

    std::string why;
    auto record = ProcessRecord::create(*device::hostPath(device::kRunFolder), app->name, &why);
    if (!record) {
        std::fprintf(stderr, "%s: cannot record %s in the device's process table: %s\n", tool,
                     app->name.c_str(), why.c_str());
        return std::nullopt;
    }
    return StartedApp{std::move(*app), std::move(*record),
                      onDemandFrameworksOf(NSBundle::mainBundle())};
}

}  // namespace sim::apps
