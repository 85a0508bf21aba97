#include "sim/apps/app_start.h"

#include <stdlib.h>
#include <sys/prctl.h>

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

Result<StartedApp> startApp(const std::string& bundleId) {
    std::optional<SimulatedApp> app = findInstalledApp(bundleId);
    if (!app) return failure("no installed app has bundle identifier " + bundleId);
    // Before anything asks for the main bundle: it is read once and kept.
    ::setenv(foundation::kMainBundleVariable, app->devicePath().c_str(), 1);
    ::prctl(PR_SET_NAME, app->name.substr(0, 15).c_str(), 0, 0, 0);

    if (!sim::maps::registerMapClasses(app->mapClasses))
        return failure(app->devicePath() +
                       " carries a map class that the simulated device does not know");
    // Every app links UIKit: filters that name it match every app.
    substrate::loadMatchingLibraries(substrate::currentProcess({"com.apple.UIKit"}));

    Result<ProcessRecord> record =
        ProcessRecord::create(*device::hostPath(device::kRunFolder), app->name);
    if (!record)
        return failure("cannot record " + app->name +
                       " in the device's process table: " + record.error().message);
    return StartedApp{std::move(*app), std::move(*record),
                      onDemandFrameworksOf(NSBundle::mainBundle())};
}

}  // namespace sim::apps
