#include "sim/demo/demo_run.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "injector/settings_store.h"
#include "sim/apps/show_map.h"
#include "sim/demo/app_connection.h"
#include "sim/demo/demo_maps.h"
#include "sim/device/noctis_preferences.h"
#include "sim/maps/drawing/contact_sheet.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/picture_file.h"

namespace sim::demo {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A map on screen in a running app.
struct ShownMap {
    const maps::MapClassEntry* map;
    AppConnection* app;
    std::string id;
    bool hooked;
};

void say(const DemoOptions& options, const std::string& line) {
    if (!options.progress) return;
    std::fprintf(options.progress, "demo: %s\n", line.c_str());
    std::fflush(options.progress);
}

// The Settings host changes one switch, as a user does in the Settings app: another process.
Status setSwitch(const DemoOptions& options, const std::string& key, bool on) {
    SpawnOptions spawn;
    spawn.quietStdout = true;
    std::optional<ChildProcess> settings;
    try {
        settings = ChildProcess::spawn(
            options.program, {"duskveil", "settings", "set", key, on ? "true" : "false"}, spawn);
    } catch (const std::system_error& e) {
        return failure(std::string("cannot start the Settings host: ") + e.what());
    }
    ExitStatus end = settings->wait();
    if (!end.succeeded())
        return failure("the Settings host could not set " + key + ": it " + end.describe());
    return {};
}

std::string fileName(const ShownMap& shown, const std::string& phase) {
    return std::string(shown.map->mapClass) + "-" + phase + ".png";
}

// The app shows the map again, and the map is drawn and its state read.
Result<MapLookSeen> showAndLook(const DemoOptions& options, const ShownMap& shown,
                                const std::string& phase) {
    if (Status showed = apps::showMap(*shown.app, *shown.map, shown.id); !showed)
        return std::move(showed).error();
    fs::path picture = options.outputFolder / fileName(shown, phase);
    Result<json> drawn =
        shown.app->require("snapshot " + shown.id + " \"" + picture.string() + "\"");
    if (!drawn) return std::move(drawn).error();
    Result<json> state = shown.app->require("state " + shown.id);
    if (!state) return std::move(state).error();
    return MapLookSeen{summarise(shown.map->summary, (*state)["state"]),
                       drawn->value("palette", ""), drawn->value("inverted", false)};
}

// Shows every map until each looks as wanted, or the time is up; what each looked like last.
Result<std::vector<MapLookSeen>> waitForLook(const DemoOptions& options,
                                             const std::vector<ShownMap>& shown,
                                             const std::string& phase, bool wantDark) {
    std::vector<MapLookSeen> seen(shown.size());
    std::vector<bool> done(shown.size(), false);
    auto deadline = Clock::now() + options.followTimeout;
    for (;;) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (done[i]) continue;
            Result<MapLookSeen> look = showAndLook(options, shown[i], phase);
            if (!look) return std::move(look).error();
            seen[i] = std::move(*look);
            done[i] = seen[i].dark() == wantDark;
        }
        if (std::all_of(done.begin(), done.end(), [](bool d) { return d; }) ||
            Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        say(options, "  " + std::string(shown[i].map->mapClass) + " in " +
                         shown[i].app->bundleId() + ": " + seen[i].state + " (" + seen[i].palette +
                         (seen[i].inverted ? ", inverted" : "") + ")" +
                         (done[i] ? "" : "  <- did not follow"));
    }
    return seen;
}

std::optional<maps::drawing::MapPicture> readPicture(const fs::path& file) {
    return maps::readPng(file.string());
}

}  // namespace

bool DemoRow::followed() const {
    return hooked && !day.dark() && night.dark() && !noctisOff.dark() && noctisOn.dark() &&
           nightLuminance < dayLuminance;
}

bool DemoResult::allFollowed() const {
    return !rows.empty() &&
           std::all_of(rows.begin(), rows.end(), [](const DemoRow& r) { return r.followed(); });
}

Result<DemoResult> runDemo(const DemoOptions& options) {
    std::error_code folderError;
    fs::create_directories(options.outputFolder, folderError);
    if (folderError)
        return failure("cannot make the pictures' folder " + options.outputFolder.string() + ": " +
                       folderError.message());
    const std::vector<maps::MapClassEntry>& catalogue = maps::mapCatalogue();
    std::vector<std::string> bundleIds;
    for (const maps::MapClassEntry& m : catalogue) {
        if (std::find(bundleIds.begin(), bundleIds.end(), m.app.bundleId) == bundleIds.end())
            bundleIds.emplace_back(m.app.bundleId);
    }

    // A device used before may hold other settings: start from day, without Noctis.
    say(options, "Settings: night mode off, not following Noctis; Noctis not installed");
    for (auto [key, on] : {std::pair{"enabled", false}, std::pair{"noctisIntegration", false}})
        if (Status set = setSwitch(options, key, on); !set) return std::move(set).error();
    if (!setNoctis(NoctisState::Absent)) return failure("cannot remove the Noctis preference file");
    for (const std::string& id : bundleIds) {
        say(options, "Settings: switching Duskveil on for " + id);
        if (Status set = setSwitch(options, std::string(duskveil::kPerAppKeyPrefix) + id, true);
            !set)
            return std::move(set).error();
    }

    std::map<std::string, std::unique_ptr<AppConnection>> apps;
    for (const std::string& id : bundleIds) {
        Result<AppConnection> started = AppConnection::start(options.program, id);
        if (!started) return std::move(started).error();
        apps[id] = std::make_unique<AppConnection>(std::move(started).value());
        say(options, "started " + id + " (pid " + std::to_string(apps[id]->pid()) + ")");
    }
    std::vector<ShownMap> shown;
    for (const maps::MapClassEntry& m : catalogue) {
        AppConnection& app = *apps[std::string(m.app.bundleId)];
        std::string mapClass(m.mapClass);
        Result<json> made = app.require("new " + mapClass);
        if (!made) return std::move(made).error();
        std::string id = made->value("id", "");
        Result<json> replaced =
            app.require("hooked " + mapClass + " " + std::string(m.hookedSelector));
        if (!replaced) return std::move(replaced).error();
        bool hooked = replaced->value("hooked", false);
        say(options, id + " = new " + mapClass + " in " + std::string(m.app.bundleId) +
                         (hooked ? " (the injector replaced its methods)" : " (not hooked!)"));
        shown.push_back({&m, &app, id, hooked});
    }

    say(options, "day pictures");
    Result<std::vector<MapLookSeen>> day = waitForLook(options, shown, "day", false);
    if (!day) return std::move(day).error();

    say(options, "Settings: switching night mode on; waiting until every app has picked it up");
    if (Status set = setSwitch(options, "enabled", true); !set) return std::move(set).error();
    Result<std::vector<MapLookSeen>> night = waitForLook(options, shown, "night", true);
    if (!night) return std::move(night).error();

    say(options, "Noctis says dark mode is off; Settings: following Noctis on");
    if (!setNoctis(NoctisState::Off)) return failure("cannot write the Noctis preference file");
    if (Status set = setSwitch(options, "noctisIntegration", true); !set)
        return std::move(set).error();
    Result<std::vector<MapLookSeen>> noctisOff = waitForLook(options, shown, "noctis-off", false);
    if (!noctisOff) return std::move(noctisOff).error();

    say(options, "Noctis says dark mode is on; Settings saves following again");
    if (!setNoctis(NoctisState::On)) return failure("cannot write the Noctis preference file");
    if (Status set = setSwitch(options, "noctisIntegration", true); !set)
        return std::move(set).error();
    Result<std::vector<MapLookSeen>> noctisOn = waitForLook(options, shown, "noctis-on", true);
    if (!noctisOn) return std::move(noctisOn).error();

    for (auto& [id, app] : apps) app->quit();

    DemoResult result;
    // Four looks a row, read back from the files the apps wrote.
    std::vector<std::array<maps::drawing::MapPicture, 4>> pictures;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        DemoRow row;
        row.bundleId = shown[i].map->app.bundleId;
        row.appName = shown[i].map->app.name;
        row.mapClass = shown[i].map->mapClass;
        row.hooked = shown[i].hooked;
        row.day = (*day)[i];
        row.night = (*night)[i];
        row.noctisOff = (*noctisOff)[i];
        row.noctisOn = (*noctisOn)[i];
        row.dayPicture = options.outputFolder / fileName(shown[i], "day");
        row.nightPicture = options.outputFolder / fileName(shown[i], "night");
        row.noctisOffPicture = options.outputFolder / fileName(shown[i], "noctis-off");
        row.noctisOnPicture = options.outputFolder / fileName(shown[i], "noctis-on");
        std::array<maps::drawing::MapPicture, 4>& looks = pictures.emplace_back();
        const fs::path* files[] = {&row.dayPicture, &row.nightPicture, &row.noctisOffPicture,
                                   &row.noctisOnPicture};
        for (std::size_t look = 0; look < looks.size(); ++look) {
            std::optional<maps::drawing::MapPicture> picture = readPicture(*files[look]);
            if (!picture) return failure("cannot read " + files[look]->string());
            looks[look] = std::move(*picture);
        }
        row.dayLuminance = maps::drawing::meanLuminance(looks[0]);
        row.nightLuminance = maps::drawing::meanLuminance(looks[1]);
        result.rows.push_back(std::move(row));
    }
    std::vector<maps::drawing::SheetRow> sheetRows;
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        maps::drawing::SheetRow& sheetRow = sheetRows.emplace_back();
        sheetRow.title = result.rows[i].appName;
        sheetRow.subtitle = result.rows[i].mapClass;
        for (const maps::drawing::MapPicture& picture : pictures[i])
            sheetRow.pictures.push_back(&picture);
    }
    result.contactSheet = options.outputFolder / "contact-sheet.png";
    sim::Status written = maps::writePng(
        maps::drawing::labelledContactSheet(
            {"day", "night", "Noctis off", "Noctis on"}, sheetRows, {},
            "day: night mode off.  night: night mode on.  Noctis off, Noctis on: night mode "
            "following Noctis, with Noctis's own switch off, then on."),
        result.contactSheet.string());
    if (!written) return std::move(written).error();
    say(options, "contact sheet: day, night, Noctis off and Noctis on for every map");
    return result;
}

}  // namespace sim::demo
