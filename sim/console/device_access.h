// Everything the console reads from and does to the booted device, through the same code paths
// as the device's own tools: the apps through their sockets (status, screenshot), the Settings
// app hosting the preference bundle (rows, switches, buttons), the outside dark-mode tweak's
// file, and the device's event log. The HTTP layer knows nothing else of the device.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/result.h"
#include "sim/settings/settings_host.h"

namespace sim::console {

// A request the device cannot answer, with the HTTP status that says why.
class ApiError : public std::runtime_error {
  public:
    ApiError(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

  private:
    int status_;
};

struct Screenshot {
    std::string png;
    std::vector<std::string> looks;  // each map's look, in the app's order of its maps
};

class DeviceAccess {
  public:
    // URLs the Settings page opens go to the app that claims them, as on the device. Fails
    // when the folder the apps draw screenshots into cannot be made.
    static Result<std::unique_ptr<DeviceAccess>> open();
    DeviceAccess(const DeviceAccess&) = delete;
    DeviceAccess& operator=(const DeviceAccess&) = delete;
    ~DeviceAccess();

    // {"apps": [...], "settings": {title, rows}, "noctis": "absent"|"off"|"on"}.
    nlohmann::ordered_json device();
    // A page of the Settings app: the root page ("") or a linked one ("my_tweaks").
    nlohmann::ordered_json page(std::string_view name);
    // The app's screen as its next frame draws it, as PNG bytes, and the looks it shows.
    // `scale`: 1, 2 or 3 pixels a point (the page asks for its display's density).
    Screenshot screenshot(const std::string& bundleId, int scale = 2);

    // Ends the app (when it runs) and starts it again through backboardd, as a person does
    // from the app switcher; it reads its settings anew. The new process's pid.
    int restartApp(const std::string& bundleId);

    void setSwitch(const std::string& key, bool on);
    void tap(const std::string& label, std::string_view page);
    // "on", "off" or "absent".
    void setNoctis(std::string_view state);
    // The newest `limit` events of the device's log, newest first.
    nlohmann::ordered_json recentEvents(std::size_t limit);

  private:
    explicit DeviceAccess(std::filesystem::path pictures);
    // The Settings app's pages, opened once each; callers hold settingsThread_.
    const SettingsPage& openPage(std::string_view name);
    nlohmann::ordered_json rowsOf(const SettingsPage& page);

    std::mutex settingsThread_;  // the Settings app runs one action at a time
    std::map<std::string, SettingsPage, std::less<>> pages_;
    // A private folder under the device's run folder that the apps draw screenshots into:
    // a shutdown of the device removes it, however this console ended.
    std::filesystem::path pictures_;
    std::atomic<unsigned> pictureCount_{0};
};

}  // namespace sim::console
