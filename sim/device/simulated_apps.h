// The apps of the simulated device. One host program (`duskveil launch`) serves every app;
// what makes an app itself is its folder "/Applications/<Name>.app" and the Info.plist there:
// its bundle identifier, its executable's name (the name its process goes by), the URL
// schemes it handles, and the map classes it carries (key "SimulatedMapClasses"), which the
// host registers before the substrate loader runs, as the device maps an app's own code and
// linked frameworks before any injected library starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/result.h"

namespace sim {

inline constexpr std::string_view kApplicationsFolder = "/Applications";
inline constexpr std::string_view kMapClassesKey = "SimulatedMapClasses";
// Frameworks the app loads when it first needs a class it lacks (Photos loads PlacesKit, where
// its places map lives, only when it shows places), so they are not in the process at start.
inline constexpr std::string_view kOnDemandFrameworksKey = "SimulatedOnDemandFrameworks";

struct SimulatedApp {
    std::string name;  // the folder's name without ".app"; also CFBundleExecutable and the
                       // name its process goes by
    std::string bundleId;
    std::vector<std::string> urlSchemes;
    std::vector<std::string> mapClasses;               // registered at start
    std::vector<std::string> onDemandFrameworks = {};  // device paths of framework bundles

    std::string devicePath() const;  // "/Applications/<name>.app"
};

// The apps every device starts with: the apps of the map catalogue (sim/maps/catalogue.h),
// in the order of their first entry, each with the classes and frameworks its entries name.
const std::vector<SimulatedApp>& builtInApps();

// A name usable as an app folder: letters, digits, spaces, '-', '_' and '.', not starting with
// '.' or a space, at most 64 characters.
bool isAppName(std::string_view name);
// A URL scheme: a letter, then letters, digits, '+', '-' or '.'.
bool isUrlScheme(std::string_view scheme);

// Writes the app's folder and Info.plist under the current device root.
Status installApp(const SimulatedApp& app);

// The apps installed on the current device root, in folder-name order; folders without a
// readable Info.plist with a bundle identifier are skipped.
std::vector<SimulatedApp> installedApps();
std::optional<SimulatedApp> findInstalledApp(std::string_view bundleId);

// Removes the folder of every installed app whose bundle identifier is exactly `bundleId`
// (checked against no rule: this is how an app with a broken one goes). The apps removed, or
// an Error when none has it or a folder cannot be removed.
Result<std::vector<SimulatedApp>> removeInstalledApp(std::string_view bundleId);

}  // namespace sim
