// What an app pays at start for the injector, active (the full hook table) and inert (no
// per-app key), against one read of the settings file; and what one post costs with twenty
// observers, against one observer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "injector/Duskveil.h"
#include "injector/bootstrap.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "sim/device/device_layout.h"
#include "sim/maps/map_classes.h"
#include "tests/sim/temp_root.h"

namespace {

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

  private:
    sim::testing::TempRoot root_;  // laid out, and this process's root
};

void BM_ReadSettingsFile(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            NSDictionary::dictionaryWithContentsOfFile(duskveil::kSettingsPath));
}
BENCHMARK(BM_ReadSettingsFile);

// Every run registers one more observer and chains one more replacement on each hooked
// method, as a second load of the library would; a fixed count keeps both bounded.
void BM_InjectorInit(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    for (auto _ : state) duskveil::injectorInit(duskveil::hookTable());
}
BENCHMARK(BM_InjectorInit)->Iterations(400);

void BM_InertInit(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(false);
    for (auto _ : state) duskveil::injectorInit(duskveil::hookTable());
}
BENCHMARK(BM_InertInit);

void countDelivery(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {}

// One post to N observers of this process (one socket each); the delivery thread drains them.
void BM_NotifyFanout(benchmark::State& state) {
    AppRoot root;
    const auto name =
        NSString::string("com.example.hardening.fanout/" + std::to_string(state.range(0)));
    CFNotificationCenterRef center = CFNotificationCenterGetDarwinNotifyCenter();
    for (int i = 0; i < state.range(0); ++i) {
        CFNotificationCenterAddObserver(center, nullptr, countDelivery, name.get(), nullptr,
                                        CFNotificationSuspensionBehaviorCoalesce);
    }
    for (auto _ : state)
        CFNotificationCenterPostNotification(center, name.get(), nullptr, nullptr, true);
}
BENCHMARK(BM_NotifyFanout)->Arg(1)->Arg(20)->UseRealTime();

}  // namespace
