/*
 * Turns the console's requests into work on the device's apps, Settings pages and Noctis state,
 * and turns failed Results into ApiErrors whose status tells a bad request from a missing thing or
 * a failed action. Work on Settings pages holds settingsThread_ and goes through the page cache in
 * openPage; screenshots and restarts do without that lock, so a slow app does not block Settings.
 * The object also holds the picture folder and the observer of opened URLs from construction to
 * destruction.
 */
#include "sim/console/device_access.h"

#include <stdlib.h>

#include <cstdio>
#include <future>
#include <vector>

#include "platform/device/device_root.h"
#include "platform/uikit/UIApplication.h"
#include "sim/device/bundle_identifier.h"
#include "sim/device/noctis_preferences.h"
#include "sim/live/app_link.h"
#include "sim/live/app_report.h"
#include "sim/live/background_boot.h"
#include "sim/live/device_state.h"
#include "sim/live/url_opening.h"
#include "sim/log/event_log.h"
#include "support/read_file.h"

namespace sim::console {

using sim::Result;
using sim::Status;

namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// An error from create_directories is dropped because mkdtemp fails in its turn when the parent is
// missing, and that failure is the one reported.
Result<fs::path> makePrivateFolder() {
    const fs::path parent = *device::hostPath(sim::live::kConsoleFolders);
    std::error_code ignored;
    fs::create_directories(parent, ignored);
    std::string pattern = (parent / "console-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))  // mode 0700: only this user's apps draw into it
        return failure("cannot make a folder for the apps' screenshots in " + parent.string());
    // mkdtemp wrote the real name over the XXXXXX, so `pattern` now holds the folder's path.
    return fs::path(pattern);
}

// A screenshot's PNG has no bound of its own beyond the surface's side: a generous one.
constexpr std::size_t kScreenshotLimit = 64u << 20;

}  // namespace

Result<std::unique_ptr<DeviceAccess>> DeviceAccess::open() {
    Result<fs::path> pictures = makePrivateFolder();
    if (!pictures) return std::move(pictures).error();
    // A plain `new`, since the constructor is private and std::make_unique could not reach it.
    return std::unique_ptr<DeviceAccess>(new DeviceAccess(std::move(pictures).value()));
}

// The observer captures nothing of this object. It has no reply to give to whoever opened the URL,
// so both outcomes go to stderr.
DeviceAccess::DeviceAccess(fs::path pictures) : pictures_(std::move(pictures)) {
    UIApplication::setOpenedURLObserver([](const std::string& url) {
        Result<sim::live::OpenedURL> opened = sim::live::openURLOnDevice(url, "Settings");
        if (opened)
            std::fprintf(stderr, "console: opened %s in %s (pid %d)\n", url.c_str(),
                         opened->app.bundleId.c_str(), opened->pid);
        else
            std::fprintf(stderr, "console: %s could not be delivered: %s\n", url.c_str(),
                         opened.error().message.c_str());
    });
}

DeviceAccess::~DeviceAccess() {
    UIApplication::setOpenedURLObserver(nullptr);
    std::error_code ignored;
    fs::remove_all(pictures_, ignored);
}

// A linked page is reached through the root: asking for "my_tweaks" first opens and caches "",
// then follows its link. The recursion ends there, as the empty name opens the Settings entry
// itself. A failure is not cached, so the next request tries again. The returned reference stays
// good while other pages are added, because a std::map does not move its elements.
const SettingsPage& DeviceAccess::openPage(std::string_view name) {
    auto found = pages_.find(name);
    if (found != pages_.end()) return found->second;
    Result<SettingsPage> opened =
        name.empty() ? sim::openSettingsEntry() : openPage("").linkedPage(name);
    if (!opened) throw ApiError(404, opened.error().message);
    return pages_.emplace(std::string(name), std::move(*opened)).first->second;
}

// Reads the page live on each call, so callers hold settingsThread_ here too. Only the opened page
// is cached, not its rows.
json DeviceAccess::rowsOf(const SettingsPage& page) {
    Result<std::vector<SettingsRow>> shown = page.rows();
    if (!shown) throw ApiError(500, shown.error().message);
    json rows = json::array();
    for (const SettingsRow& row : *shown) {
        // `page` is filled only for a row that has a detail to open; for the others it is "",
        // which as a page name would mean the root.
        rows.push_back({{"cell", row.cell},
                        {"label", row.label},
                        {"key", row.key},
                        {"value", row.value},
                        {"action", row.action},
                        {"page", row.detail.empty() ? "" : row.page}});
    }
    return {{"title", page.title()}, {"rows", std::move(rows)}};
}

json DeviceAccess::page(std::string_view name) {
    std::lock_guard guard(settingsThread_);
    return rowsOf(openPage(name));
}

json DeviceAccess::device() {
    // Every app is asked for its status at once rather than one after another, so the answer
    // waits for the slowest app instead of for all of them in turn (each answer is a display
    // pass of the app's own).
    const std::vector<sim::live::AppProcessState> entries = sim::live::deviceState().apps;
    // Each task refers to its element of `entries`, which is const and declared before `asked`.
    // The futures of std::async wait for their tasks when destroyed, so even when an exception
    // leaves this method no task outlives the element it reads.
    std::vector<std::future<json>> asked;
    asked.reserve(entries.size());
    for (const sim::live::AppProcessState& entry : entries)
        asked.push_back(
            std::async(std::launch::async, [&entry] { return sim::live::describeApp(entry); }));
    json apps = json::array();
    // Collected in the order asked, not in the order answered, so the apps keep the order of the
    // device's state. An exception thrown in a task comes out of get() here.
    for (std::future<json>& answer : asked) apps.push_back(answer.get());
    // page() takes settingsThread_ itself, and a std::mutex cannot be locked twice by one thread:
    // this method must not hold it.
    json settings = page("");
    return {{"apps", std::move(apps)},
            {"settings", std::move(settings)},
            {"noctis", sim::nameOf(sim::currentNoctisState())}};
}

// The picture travels through a file: the app is told a path and writes its PNG there, while its
// reply over the link carries only the looks. The file is then read into memory and removed.
Screenshot DeviceAccess::screenshot(const std::string& bundleId, int scale) {
    if (scale < 1 || scale > 3) throw ApiError(400, "a screenshot's scale is 1, 2 or 3");
    // A shutdown of the device took the folder with it; a device booted again since draws here.
    std::error_code missing;
    if (!fs::is_directory(pictures_, missing)) {
        // create_directories follows the umask, so the mode is narrowed to the owner afterwards,
        // as mkdtemp had made it.
        fs::create_directories(pictures_, missing);
        fs::permissions(pictures_, fs::perms::owner_all, missing);
    }
    // The atomic counter gives each request a file of its own (screen-0.png, screen-1.png), so
    // screenshots taken at the same time do not overwrite each other.
    const fs::path file =
        pictures_ / ("screen-" + std::to_string(pictureCount_.fetch_add(1)) + ".png");
    Screenshot shot;
    if (Status valid = sim::checkBundleIdentifier(bundleId); !valid)
        throw ApiError(400, valid.error().message);
    Result<sim::live::AppLink> link = sim::live::AppLink::toApp(bundleId);
    if (!link) throw ApiError(404, link.error().message);
    Result<nlohmann::json> drawn = link->require("screenshot " + sim::live::quoted(file.string()) +
                                                 " " + std::to_string(scale));
    if (!drawn) throw ApiError(404, drawn.error().message);
    // The looks the picture shows, as the app drew them, so that a page never labels a picture
    // with looks of another time.
    if (!drawn->contains("looks") || !(*drawn)["looks"].is_array())
        throw ApiError(500, bundleId + " did not say which looks its picture shows");
    // A look that is not a string becomes "" instead of being left out, so that the later ones
    // keep their map's position.
    for (const nlohmann::json& look : (*drawn)["looks"])
        shot.looks.push_back(look.is_string() ? look.get<std::string>() : "");
    // A file that cannot be read counts as an empty one. The file is removed before emptiness is
    // checked, so that failure does not keep it.
    std::string png = support::readWholeFile(file.string(), kScreenshotLimit).value_or("");
    std::error_code ignored;
    fs::remove(file, ignored);
    if (png.empty()) throw ApiError(500, bundleId + " drew no picture");
    shot.png = std::move(png);
    return shot;
}

int DeviceAccess::restartApp(const std::string& bundleId) {
    if (Status valid = sim::checkBundleIdentifier(bundleId); !valid)
        throw ApiError(400, valid.error().message);
    // Two facts are needed: an app not installed is a 404, while one installed but not running
    // skips the terminate step and is only launched.
    bool installed = false, running = false;
    for (const sim::live::AppProcessState& entry : sim::live::deviceState().apps) {
        if (entry.app.bundleId != bundleId) continue;
        installed = true;
        running = entry.pid.has_value();
    }
    if (!installed) throw ApiError(404, "no installed app has bundle identifier " + bundleId);
    if (running) {
        // A failed terminate stops here, so no launch is asked for while the old process may still
        // be running.
        Result<nlohmann::json> ended = sim::live::askBackboardd("terminate " + bundleId);
        if (!ended) throw ApiError(500, ended.error().message);
    }
    Result<nlohmann::json> started = sim::live::askBackboardd("launch " + bundleId);
    if (!started) throw ApiError(500, started.error().message);
    // 0 when backboardd's reply names no pid.
    return started->value("pid", 0);
}

// Switches are looked for on the root page only. The lock is held over both the change and the
// check, so no other request's tap or switch comes between them.
void DeviceAccess::setSwitch(const std::string& key, bool on) {
    std::lock_guard guard(settingsThread_);
    const SettingsPage& page = openPage("");
    Status changed = page.setSwitch(key, on);
    if (!changed) throw ApiError(404, changed.error().message);
    // A switch the file does not hold afterwards is a conflict with what the file is.
    if (Status made = page.checkSwitchShows(key, on); !made)
        throw ApiError(409, made.error().message);
}

// An unknown page and an unknown label both end as a 404, the first thrown by openPage before
// anything is tapped.
void DeviceAccess::tap(const std::string& label, std::string_view page) {
    std::lock_guard guard(settingsThread_);
    Status tapped = openPage(page).tap(label);
    if (!tapped) throw ApiError(404, tapped.error().message);
}

// The name is parsed before anything is written, so an unknown one is the caller's error (400) and
// changes nothing; a failed write is a 500.
void DeviceAccess::setNoctis(std::string_view state) {
    const std::optional<sim::NoctisState> wanted = sim::noctisStateNamed(state);
    if (!wanted) throw ApiError(400, "Noctis is on, off or absent");
    if (sim::Status set = sim::setNoctis(*wanted); !set) throw ApiError(500, set.error().message);
}

// Reads the whole log whatever the limit, then walks it from the end: events a, b, c with a limit
// of 2 give c, b. A limit of 0 gives an empty array, not null.
json DeviceAccess::recentEvents(std::size_t limit) {
    std::vector<json> events = sim::log::readEvents(sim::log::eventLogFile());
    json newestFirst = json::array();
    for (auto it = events.rbegin(); it != events.rend() && newestFirst.size() < limit; ++it)
        newestFirst.push_back(std::move(*it));
    return newestFirst;
}

}  // namespace sim::console
