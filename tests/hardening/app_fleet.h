// Real app processes on a fresh device root, for the hardening tests: each is the injector's
// host app, into which the substrate loader puts Duskveil by its filter, switched on for the
// app by the per-app key. Also what the tests need to look at a process from outside: whether
// it still runs, and how many descriptors it holds.
#pragma once

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "injector/settings_store.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "tests/sim/line_peer.h"
#include "tests/sim/temp_root.h"

namespace hardening {

inline constexpr const char* kAppPath = "/Applications/HardeningHost.app";
inline constexpr const char* kAppIdentifier = "com.example.hardeninghost";

inline std::string perAppKey() {
    return std::string(duskveil::kPerAppKeyPrefix) + kAppIdentifier;
}

// Writes the settings file as the panel does: whole and atomically.
inline void writeSettings(bool enabled, bool appSwitchedOn = true) {
    auto settings = NSMutableDictionary::dictionary();
    settings->setObject(NSNumber::numberWithBool(enabled), std::string(duskveil::kEnabledKey));
    settings->setObject(NSNumber::numberWithBool(appSwitchedOn), perAppKey());
    if (!settings->writeToFile(duskveil::kSettingsPath, true))
        throw std::runtime_error("cannot write the settings file");
}

// The change notification, posted as the panel posts it.
inline void postSettingsChanged() {
    static const auto name = NSString::string(duskveil::kSettingsChangedNotification);
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(), name.get(),
                                         nullptr, nullptr, true);
}

// The app's bundle (its Info.plist with the bundle identifier) on the device root.
inline void installApp(const sim::testing::TempRoot& root) {
    std::filesystem::create_directories(root.host(kAppPath));
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSString::string(kAppIdentifier), "CFBundleIdentifier");
    info->setObject(NSString::string("HardeningHost"), "CFBundleExecutable");
    if (!info->writeToFile(std::string(kAppPath) + "/Info.plist", true))
        throw std::runtime_error("cannot write the app's Info.plist");
}

class App {
  public:
    // `logFile`: where the app's log lines (its standard error) go, else this process's own.
    // `environment`: variables set for the app beside this process's own ("NAME=value").
    explicit App(std::optional<std::filesystem::path> logFile = {},
                 std::vector<std::string> environment = {})
        : process_(arguments(), appEnvironment(std::move(environment)), std::move(logFile)) {}

    // Waits for the loader's report: how many libraries it put in ("ready N").
    std::string started() { return process_.readLine(std::chrono::seconds(30)).value_or(""); }

    // "on" or "off": what a new map view of the app shows; "" when the app does not answer.
    std::string night() { return process_.ask("night"); }
    std::string ask(const std::string& command) { return process_.ask(command); }

    pid_t pid() const noexcept { return process_.pid(); }

    // True while the process has neither ended nor been killed (a stopped one still runs). Read
    // from /proc without reaping, since an ended child stays a zombie until its owner waits.
    bool running() const {
        std::ifstream stat("/proc/" + std::to_string(pid()) + "/stat");
        std::string pidField, command, state;
        if (!(stat >> pidField >> command >> state)) return false;
        return state != "Z" && state != "X";
    }

    // The descriptors the process holds now, from /proc/<pid>/fd.
    int descriptorCount() const { return entriesIn("/proc/" + std::to_string(pid()) + "/fd"); }
    // What each descriptor refers to, for a failure message: "0 pipe:[...], 3 socket:[...]".
    std::string descriptorTargets() const {
        const std::string folder = "/proc/" + std::to_string(pid()) + "/fd";
        std::string out;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::error_code linkError;
            out += entry.path().filename().string() + " " +
                   std::filesystem::read_symlink(entry.path(), linkError).string() + ", ";
        }
        return out;
    }
    // The threads the process runs now, from /proc/<pid>/task.
    int threadCount() const { return entriesIn("/proc/" + std::to_string(pid()) + "/task"); }

  private:
    static std::vector<std::string> appEnvironment(std::vector<std::string> set) {
        set.push_back(std::string(foundation::kMainBundleVariable) + "=" + kAppPath);
        return sim::testing::environmentWith(set);
    }

    static std::vector<std::string> arguments() { return {HOST_APP, "MKMapView"}; }

    static int entriesIn(const std::string& folder) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) return -1;
        int count = 0;
        while (dirent* entry = ::readdir(dir.get())) count += entry->d_name[0] != '.';
        return count;
    }

    sim::testing::LinePeer process_;
};

// Asks every app until each answers `wanted` or the deadline passes; the apps that did not.
inline std::vector<std::size_t> appsNotShowing(std::vector<std::unique_ptr<App>>& apps,
                                               const std::string& wanted,
                                               std::chrono::steady_clock::time_point deadline) {
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < apps.size(); ++i) waiting.push_back(i);
    while (!waiting.empty()) {
        std::vector<std::size_t> still;
        for (std::size_t i : waiting) {
            if (apps[i]->night() != wanted) still.push_back(i);
        }
        waiting = std::move(still);
        if (waiting.empty() || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return waiting;
}

}  // namespace hardening
