// A laid-out device root for the benchmarks that play an app's start: an app whose bundle the
// process takes as its own, the map classes of the hook table registered as an app carries
// them, and the settings file every app reads.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "injector/settings_store.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "sim/maps/map_classes.h"
#include "tests/sim/temp_root.h"

namespace bench {

namespace fs = std::filesystem;

constexpr const char* kAppPath = "/Applications/BenchHost.app";
constexpr const char* kAppIdentifier = "com.example.benchhost";

// A laid-out device root with an app whose bundle the process takes as its own, and the map
// classes of the hook table registered as an app carries them.
class AppRoot {
  public:
    AppRoot() {
        fs::create_directories(*device::hostPath(kAppPath));
        auto info = NSMutableDictionary::dictionary();
        info->setObject(NSString::string(kAppIdentifier), "CFBundleIdentifier");
        info->writeToFile(std::string(kAppPath) + "/Info.plist", true);
        ::setenv(foundation::kMainBundleVariable, kAppPath, 1);
        static const bool registered = sim::maps::registerMapClasses(sim::maps::appMapClassNames());
        benchmark::DoNotOptimize(registered);
    }

    // The settings file, with the app switched on or without its key.
    void writeSettings(bool appSwitchedOn) const {
        auto settings = NSMutableDictionary::dictionary();
        settings->setObject(NSNumber::numberWithBool(true), "enabled");
        settings->setObject(NSNumber::numberWithBool(false), "noctisIntegration");
        settings->setObject(NSNumber::numberWithBool(true), "Settings-com.apple.Maps");
        if (appSwitchedOn)
            settings->setObject(NSNumber::numberWithBool(true),
                                std::string(duskveil::kPerAppKeyPrefix) + kAppIdentifier);
        settings->writeToFile(duskveil::kSettingsPath, true);
    }

    // Where the settings file is on this machine.
    fs::path hostSettingsFile() const { return *device::hostPath(duskveil::kSettingsPath); }

  private:
    sim::testing::TempRoot root_;  // laid out, and this process's root
};

}  // namespace bench
