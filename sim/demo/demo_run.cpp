/*
 * Plays one scenario with real child processes: it resets the settings, starts the apps, makes
 * their maps, takes them through four phases and builds the result from the pictures on disk. Each
 * phase changes a setting through a separate process, then polls the maps over the apps' line
 * protocol until they look as wanted. The looks of a phase are kept in the order of the shown
 * maps, so one index finds a map in every list. An error from an app, a setting or a file ends the
 * run, while a map that keeps the wrong look is only recorded for its verdict.
 */
#include "sim/demo/demo_run.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "injector/Duskveil.h"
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
    // Not owned: it points into the catalogue that makeMaps was given by reference, so that vector
    // must stay alive and unchanged.
    const maps::MapClassEntry* map;
    // Not owned either: RunningApps holds the connection and must outlive every ShownMap that is
    // still asked to show its map.
    AppConnection* app;
    std::string id;
    bool hooked;
    bool listed;  // the product's hook table lists its class: it is meant to turn dark
};

void say(const DemoOptions& options, const std::string& line) {
    if (!options.progress) return;
    std::fprintf(options.progress, "demo: %s\n", line.c_str());
    // Flushed at each line, so progress appears at once even when the stream is a file or a pipe.
    std::fflush(options.progress);
}

// The Settings host changes one switch, as a user does in the Settings app: another process.
Status setSwitch(const DemoOptions& options, const std::string& key, bool on) {
    SpawnOptions spawn;
    // The host's own output is dropped, which keeps it out of the demo's progress lines.
    spawn.standardOutput = stream::Discard{};
    Result<ChildProcess> settings = ChildProcess::spawn(
        options.program, {"duskveil", "settings", "set", key, on ? "true" : "false"}, spawn);
    if (!settings) return failure("the Settings host: " + settings.error().message);
    // Waiting for the exit means one Settings host has ended before the next step begins, so
    // changes are made in the order of the calls.
    ExitStatus end = settings->wait();
    if (!end.succeeded())
        return failure("the Settings host could not set " + key + ": it " + end.describe());
    return {};
}

// Names the picture by class and phase, so class "MapA" in phase "night" gives "MapA-night.png".
// showAndLook has the app write to this name and collectRows reads it back, so both must use the
// same phase words. The app is not part of the name, so a class has to be catalogued once for its
// files to stay apart.
std::string fileName(const ShownMap& shown, const std::string& phase) {
    return std::string(shown.map->mapClass) + "-" + phase + ".png";
}

// The app shows the map again, and the map is drawn and its state read.
Result<MapLookSeen> showAndLook(const DemoOptions& options, const ShownMap& shown,
                                const std::string& phase) {
    // Showing comes first, so the picture and the state that follow both belong to this showing
    // and not to an earlier one.
    if (Status showed = apps::showMap(*shown.app, *shown.map, shown.id); !showed)
        return std::move(showed).error();
    fs::path picture = options.outputFolder / fileName(shown, phase);
    Result<json> drawn =
        shown.app->require("snapshot " + shown.id + " \"" + picture.string() + "\"");
    if (!drawn) return std::move(drawn).error();
    Result<json> state = shown.app->require("state " + shown.id);
    if (!state) return std::move(state).error();
    // An answer without a palette gives "", which dark() counts as dark, as it does every palette
    // other than "day".
    return MapLookSeen{summarise(shown.map->summary, (*state)["state"]),
                       drawn->value("palette", ""), drawn->value("inverted", false)};
}

// Shows every map until each looks as wanted, or the time is up; what each looked like last.
Result<std::vector<MapLookSeen>> waitForLook(const DemoOptions& options,
                                             const std::vector<ShownMap>& shown,
                                             const std::string& phase, bool wantDark) {
    std::vector<MapLookSeen> seen(shown.size());
    std::vector<bool> done(shown.size(), false);
    // One deadline for the whole phase, shared by all the maps: with the default of 5000 ms, ten
    // maps have five seconds together, not five each.
    auto deadline = Clock::now() + options.followTimeout;
    for (;;) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // A map that is done is not shown again, so its picture file keeps the look that was
            // accepted.
            if (done[i]) continue;
            Result<MapLookSeen> look = showAndLook(options, shown[i], phase);
            if (!look) return std::move(look).error();
            // Replaced in every round, as is the picture file of the same name, so after a timeout
            // both hold the last look taken.
            seen[i] = std::move(*look);
            // A map the product does not darken is looked at once: nothing is awaited of it.
            done[i] = seen[i].dark() == wantDark || !shown[i].listed;
        }
        // Checked after a full round, so every map is looked at once even with a timeout of zero.
        // Running out of time is no error here: the looks are returned as they are, and
        // DemoRow::verdict judges them.
        if (std::all_of(done.begin(), done.end(), [](bool d) { return d; }) ||
            Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        say(options, "  " + std::string(shown[i].map->mapClass) + " in " +
                         shown[i].app->bundleId() + ": " + seen[i].state + " (" + seen[i].palette +
                         (seen[i].inverted ? ", inverted" : "") + ")" +
                         (!shown[i].listed ? "  (not darkened by the product)"
                          : done[i]        ? ""
                                           : "  <- did not follow"));
    }
    return seen;
}

std::optional<maps::drawing::MapPicture> readPicture(const fs::path& file) {
    return maps::readPng(file.string());
}

Status makeOutputFolder(const DemoOptions& options) {
    std::error_code folderError;
    // Makes missing parent folders too, and a folder that already exists is no error. The
    // error_code form reports a failure instead of throwing.
    fs::create_directories(options.outputFolder, folderError);
    if (folderError)
        return failure("cannot make the pictures' folder " + options.outputFolder.string() + ": " +
                       folderError.message());
    return {};
}

// The apps that carry the catalogue's maps, each once, in the order of their first map.
std::vector<std::string> mapApps(const std::vector<maps::MapClassEntry>& catalogue) {
    std::vector<std::string> bundleIds;
    for (const maps::MapClassEntry& m : catalogue) {
        // A linear search keeps the order of first appearance, which a sorted set would lose: maps
        // in apps B, A, B give B, A.
        if (std::find(bundleIds.begin(), bundleIds.end(), m.app.bundleId) == bundleIds.end())
            bundleIds.emplace_back(m.app.bundleId);
    }
    return bundleIds;
}

// A device used before may hold other settings: start from day, without Noctis, and switch
// Duskveil on for every map app before it starts (an app reads its switch when it starts).
Status startFromDay(const DemoOptions& options, const std::vector<std::string>& bundleIds) {
    say(options, "Settings: night mode off, not following Noctis; Noctis not installed");
    // Both are written without reading the old values, so the outcome does not depend on what the
    // device held before.
    for (auto [key, on] : {std::pair{"enabled", false}, std::pair{"noctisIntegration", false}})
        if (Status set = setSwitch(options, key, on); !set) return set;
    if (Status removed = setNoctis(NoctisState::Absent); !removed) return removed;
    for (const std::string& id : bundleIds) {
        say(options, "Settings: switching Duskveil on for " + id);
        // The key is the common prefix followed by the bundle id, so each app has a switch of its
        // own.
        if (Status set = setSwitch(options, std::string(duskveil::kPerAppKeyPrefix) + id, true);
            !set)
            return set;
    }
    return {};
}

using RunningApps = std::map<std::string, std::unique_ptr<AppConnection>>;

Result<RunningApps> startApps(const DemoOptions& options,
                              const std::vector<std::string>& bundleIds) {
    RunningApps apps;
    for (const std::string& id : bundleIds) {
        Result<AppConnection> started = AppConnection::start(options.program, id);
        // Returning here destroys the connections made so far, and their destructors end those
        // apps, so a failed start leaves none of them running.
        if (!started) return std::move(started).error();
        apps[id] = std::make_unique<AppConnection>(std::move(started).value());
        say(options, "started " + id + " (pid " + std::to_string(apps[id]->pid()) + ")");
    }
    return apps;
}

// Every catalogued map, made in its app, with whether the injector replaced its methods there.
Result<std::vector<ShownMap>> makeMaps(const DemoOptions& options,
                                       const std::vector<maps::MapClassEntry>& catalogue,
                                       RunningApps& apps) {
    std::vector<ShownMap> shown;
    for (const maps::MapClassEntry& m : catalogue) {
        // operator[] would insert a null pointer for an unknown id. That cannot happen as long as
        // `apps` was started from the ids that mapApps took from this same catalogue.
        AppConnection& app = *apps[std::string(m.app.bundleId)];
        std::string mapClass(m.mapClass);
        Result<json> made = app.require("new " + mapClass);
        if (!made) return std::move(made).error();
        // The app names the new map in its answer; the later "snapshot" and "state" lines refer to
        // the map by this id.
        std::string id = made->value("id", "");
        Result<json> replaced =
            app.require("hooked " + mapClass + " " + std::string(m.hookedSelector));
        if (!replaced) return std::move(replaced).error();
        bool hooked = replaced->value("hooked", false);
        // `hooked` is what the running app reports, `listed` is what the demo expects. A class
        // that is listed but not hooked ends as DidNotFollow, while one that is not listed can be
        // hooked or not without failing anything.
        const bool listed = std::find(options.productClasses.begin(), options.productClasses.end(),
                                      mapClass) != options.productClasses.end();
        say(options, id + " = new " + mapClass + " in " + std::string(m.app.bundleId) +
                         (!listed  ? " (not in the product's hook table: not darkened by it)"
                          : hooked ? " (the injector replaced its methods)"
                                   : " (not hooked!)"));
        shown.push_back({&m, &app, id, hooked, listed});
    }
    return shown;
}

Result<std::vector<MapLookSeen>> nightModePhase(const DemoOptions& options,
                                                const std::vector<ShownMap>& shown) {
    say(options, "Settings: switching night mode on; waiting until every app has picked it up");
    if (Status set = setSwitch(options, "enabled", true); !set) return std::move(set).error();
    // The apps are the same processes that took the day pictures, so turning dark here means they
    // picked the change up while running.
    return waitForLook(options, shown, "night", true);
}

// Night mode follows Noctis: its file says dark mode is off (the maps go back to day) or on
// (night again). Settings saves following each time, since the injector reads Noctis only
// on a change notification of its own settings.
Result<std::vector<MapLookSeen>> noctisPhase(const DemoOptions& options,
                                             const std::vector<ShownMap>& shown, bool noctisDark) {
    say(options, noctisDark ? "Noctis says dark mode is on; Settings saves following again"
                            : "Noctis says dark mode is off; Settings: following Noctis on");
    // The Noctis file must be in place before the switch is saved: the save sends the notification
    // that makes the injector read it, and in the other order it would read the old state.
    if (Status set = setNoctis(noctisDark ? NoctisState::On : NoctisState::Off); !set)
        return std::move(set).error();
    if (Status set = setSwitch(options, "noctisIntegration", true); !set)
        return std::move(set).error();
    return waitForLook(options, shown, noctisDark ? "noctis-on" : "noctis-off", noctisDark);
}

// What every map looked like in each phase, in the order of the maps.
struct PhaseLooks {
    std::vector<MapLookSeen> day, night, noctisOff, noctisOn;
};

// Runs the phases in a fixed order, each starting from the look the last one left. The wanted look
// flips every time (day, dark, day, dark), so a map that ignores a change cannot pass by standing
// still. Swapping the two Noctis phases would lose this, since the maps are already dark when the
// first of them begins.
Result<PhaseLooks> runPhases(const DemoOptions& options, const std::vector<ShownMap>& shown) {
    PhaseLooks looks;
    say(options, "day pictures");
    Result<std::vector<MapLookSeen>> day = waitForLook(options, shown, "day", false);
    if (!day) return std::move(day).error();
    looks.day = std::move(*day);
    Result<std::vector<MapLookSeen>> night = nightModePhase(options, shown);
    if (!night) return std::move(night).error();
    looks.night = std::move(*night);
    Result<std::vector<MapLookSeen>> noctisOff = noctisPhase(options, shown, false);
    if (!noctisOff) return std::move(noctisOff).error();
    looks.noctisOff = std::move(*noctisOff);
    Result<std::vector<MapLookSeen>> noctisOn = noctisPhase(options, shown, true);
    if (!noctisOn) return std::move(noctisOn).error();
    looks.noctisOn = std::move(*noctisOn);
    return looks;
}

// A row's four pictures, as the sheet shows them: day, night, Noctis off, Noctis on.
using RowPictures = std::array<maps::drawing::MapPicture, 4>;

// The rows of the result, with their four pictures read back from the files the apps wrote.
Result<DemoResult> collectRows(const DemoOptions& options, const std::vector<ShownMap>& shown,
                               const PhaseLooks& looks, std::vector<RowPictures>& pictures) {
    DemoResult result;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        DemoRow row;
        row.bundleId = shown[i].map->app.bundleId;
        row.appName = shown[i].map->app.name;
        row.mapClass = shown[i].map->mapClass;
        row.hooked = shown[i].hooked;
        row.listed = shown[i].listed;
        // Index i is the same map in `shown` and in all four lists, because waitForLook returns
        // one look for each shown map in the same order.
        row.day = looks.day[i];
        row.night = looks.night[i];
        row.noctisOff = looks.noctisOff[i];
        row.noctisOn = looks.noctisOn[i];
        row.dayPicture = options.outputFolder / fileName(shown[i], "day");
        row.nightPicture = options.outputFolder / fileName(shown[i], "night");
        row.noctisOffPicture = options.outputFolder / fileName(shown[i], "noctis-off");
        row.noctisOnPicture = options.outputFolder / fileName(shown[i], "noctis-on");
        // One entry is added for each row, in row order; writeContactSheet pairs the two lists by
        // index.
        RowPictures& read = pictures.emplace_back();
        // In the order RowPictures promises. The pointers lead into `row`, so they are used up
        // before the row is moved into the result.
        const fs::path* files[] = {&row.dayPicture, &row.nightPicture, &row.noctisOffPicture,
                                   &row.noctisOnPicture};
        for (std::size_t look = 0; look < read.size(); ++look) {
            std::optional<maps::drawing::MapPicture> picture = readPicture(*files[look]);
            // One unreadable picture fails the whole run, as the sheet and the luminance test need
            // them all.
            if (!picture) return failure("cannot read " + files[look]->string());
            read[look] = std::move(*picture);
        }
        // Entries 0 and 1 are day and night. Only these two are measured, since the verdict
        // compares no others.
        row.dayLuminance = maps::drawing::meanLuminance(read[0]);
        row.nightLuminance = maps::drawing::meanLuminance(read[1]);
        result.rows.push_back(std::move(row));
    }
    return result;
}

// A row for every map, its four looks side by side under a header that names them.
Status writeContactSheet(const DemoResult& result, const std::vector<RowPictures>& pictures,
                         const fs::path& sheet) {
    std::vector<maps::drawing::SheetRow> sheetRows;
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        maps::drawing::SheetRow& sheetRow = sheetRows.emplace_back();
        sheetRow.title = result.rows[i].appName;
        sheetRow.subtitle = result.rows[i].mapClass;
        // The loop variable must stay a reference: the sheet row stores addresses, and the address
        // of a copy would be dead after each turn. `pictures` must also live until the sheet is
        // drawn below.
        for (const maps::drawing::MapPicture& picture : pictures[i])
            sheetRow.pictures.push_back(&picture);
    }
    // The four headings stand in the order of RowPictures; a change to one needs the same change
    // to the other.
    return maps::writePng(
        maps::drawing::labelledContactSheet(
            {"day", "night", "Noctis off", "Noctis on"}, sheetRows, {},
            "day: night mode off.  night: night mode on.  Noctis off, Noctis on: night mode "
            "following Noctis, with Noctis's own switch off, then on."),
        sheet.string());
}

}  // namespace

std::vector<std::string> hookTableClasses() {
    std::vector<std::string> classes;
    for (const duskveil::HookEntry& entry : duskveil::hookTable()) {
        // A class named by several entries is taken at its first one only, so entries for A, A, B
        // give A, B.
        if (std::find(classes.begin(), classes.end(), entry.className) == classes.end())
            classes.emplace_back(entry.className);
    }
    return classes;
}

std::string_view verdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Followed:
            return "followed";
        case Verdict::DidNotFollow:
            return "did not follow";
        case Verdict::NotDarkenedByProduct:
            return "not darkened by the product";
    }
    // Reached only by a value outside the enumerators; it reads as a failure, not as a success.
    return "did not follow";
}

bool DemoRow::followed() const {
    return verdict() == Verdict::Followed;
}

Verdict DemoRow::verdict() const {
    // Tested first, so a class outside the hook table gets this verdict whatever it looked like.
    if (!listed) return Verdict::NotDarkenedByProduct;
    // Every part must hold: the methods replaced, the right look in all four phases, and a night
    // picture that is really darker. The comparison is strict, so a map that reports a night
    // palette but has a luminance of 0.5 in both pictures did not follow.
    const bool followedAll = hooked && !day.dark() && night.dark() && !noctisOff.dark() &&
                             noctisOn.dark() && nightLuminance < dayLuminance;
    return followedAll ? Verdict::Followed : Verdict::DidNotFollow;
}

bool DemoResult::allFollowed() const {
    // none_of is true for an empty list, so without this test a run with no rows, or with none the
    // product darkens, would count as a success.
    const bool anyDarkened =
        std::any_of(rows.begin(), rows.end(), [](const DemoRow& r) { return r.listed; });
    return anyDarkened && std::none_of(rows.begin(), rows.end(), [](const DemoRow& r) {
               return r.verdict() == Verdict::DidNotFollow;
           });
}

Result<DemoResult> runDemo(const DemoOptions& options) {
    if (Status ready = makeOutputFolder(options); !ready) return std::move(ready).error();
    const std::vector<maps::MapClassEntry>& catalogue = maps::mapCatalogue();
    const std::vector<std::string> bundleIds = mapApps(catalogue);
    if (Status set = startFromDay(options, bundleIds); !set) return std::move(set).error();
    Result<RunningApps> apps = startApps(options, bundleIds);
    if (!apps) return std::move(apps).error();
    Result<std::vector<ShownMap>> shown = makeMaps(options, catalogue, *apps);
    if (!shown) return std::move(shown).error();
    Result<PhaseLooks> looks = runPhases(options, *shown);
    if (!looks) return std::move(looks).error();
    // Done once the last phase is over: what follows needs only the files the apps wrote and the
    // catalogue entries, not the apps. On the earlier error returns the connections' destructors
    // end the apps instead.
    for (auto& [id, app] : *apps) app->quit();

    std::vector<RowPictures> pictures;
    Result<DemoResult> result = collectRows(options, *shown, *looks, pictures);
    if (!result) return result;
    result->contactSheet = options.outputFolder / "contact-sheet.png";
    if (Status written = writeContactSheet(*result, pictures, result->contactSheet); !written)
        return std::move(written).error();
    say(options, "contact sheet: day, night, Noctis off and Noctis on for every map");
    return result;
}

}  // namespace sim::demo
