// The main job on a fresh device: real app processes with the injector loaded by its filter,
// the Settings host in processes of its own, the notification crossing between them.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "sim/demo/demo_run.h"
#include "sim/device/child_process.h"
#include "sim/maps/catalogue.h"
#include "sim/maps/drawing/contact_sheet.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/picture_file.h"
#include "tests/fixtures/required.h"
#include "tests/sim/line_peer.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;

using sim::maps::drawing::MapPicture;

MapPicture pictureOfFile(const fs::path& file) {
    auto picture = sim::maps::readPng(file.string());
    EXPECT_TRUE(picture) << file << " is no PNG";
    return picture.value_or(MapPicture{});
}

double luminanceOfFile(const fs::path& file) {
    MapPicture picture = pictureOfFile(file);
    return picture.rgba.empty() ? -1 : sim::maps::drawing::meanLuminance(picture);
}

// Pixels of the box that differ from the sheet's background grey.
std::size_t inkIn(const MapPicture& sheet, std::size_t left, std::size_t top, std::size_t width,
                  std::size_t height) {
    const std::uint8_t grey = sim::maps::drawing::SheetLayout{}.background;
    std::size_t ink = 0;
    for (std::size_t y = top; y < std::min(top + height, sheet.height); ++y) {
        for (std::size_t x = left; x < std::min(left + width, sheet.width); ++x) {
            const std::uint8_t* p = sheet.pixel(x, y);
            if (p[0] != grey || p[1] != grey || p[2] != grey) ++ink;
        }
    }
    return ink;
}

// No two files of the list hold the same picture.
void expectAllDiffer(const std::vector<fs::path>& files) {
    std::vector<MapPicture> pictures;
    for (const fs::path& file : files) pictures.push_back(pictureOfFile(file));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            EXPECT_NE(pictures[i].rgba, pictures[j].rgba)
                << files[i].filename() << " and " << files[j].filename() << " are alike";
        }
    }
}

TEST(Demo, EveryMapTurnsDarkWithNightModeAndFollowsNoctis) {
    sim::testing::TempRoot root;
    sim::demo::DemoOptions options;
    options.program = DUSKVEIL_BINARY;
    options.outputFolder = root.path() / "pictures";
    options.progress = nullptr;
    sim::Result<sim::demo::DemoResult> ran = sim::demo::runDemo(options);
    ASSERT_TRUE(ran) << ran.error().message;
    const sim::demo::DemoResult& result = *ran;

    // What the product tells each map it darkens, by day and by night. A map the table here
    // does not know is held to the same rules without the exact words.
    struct States {
        std::string day, night;
    };
    const std::map<std::string, States> expected = {
        {"MKMapView", {"showsNightMode = NO", "showsNightMode = YES"}},
        {"PXPlacesMapView", {"showsNightMode = NO", "showsNightMode = YES"}},
        {"GMSMapView", {"mapStyle = none", "mapStyle = 21 rules"}},
        {"GMSTilesEntityProvider",
         {"preferHighContrastDrivingStyle = NO", "preferHighContrastDrivingStyle = YES"}},
        {"MGLMapView",
         {"styleURL = mapbox://styles/mapbox/streets-v9",
          "styleURL = mapbox://styles/mapbox/dark-v9"}},
        {"HSIMapView", {"mapScheme = normal.day", "mapScheme = normal.night"}},
        {"TACitymapsMapView", {"layerFilters = []", "layerFilters = [colorInvert]"}},
        {"AZVectorMapViewController", {"nightMode = NO", "nightMode = YES"}},
    };
    // A row for every catalogued map, in the catalogue's order; the product darkens them all.
    const std::vector<sim::maps::MapClassEntry>& catalogue = sim::maps::mapCatalogue();
    const std::vector<std::string> productClasses = sim::demo::hookTableClasses();
    ASSERT_EQ(result.rows.size(), catalogue.size());
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const sim::demo::DemoRow& row = result.rows[i];
        SCOPED_TRACE(row.mapClass + " in " + row.bundleId);
        EXPECT_EQ(row.mapClass, catalogue[i].mapClass);
        EXPECT_EQ(row.bundleId, catalogue[i].app.bundleId);
        EXPECT_NE(std::find(productClasses.begin(), productClasses.end(), row.mapClass),
                  productClasses.end())
            << "the hook table lists every catalogued class";
        EXPECT_TRUE(row.listed);
        EXPECT_TRUE(row.hooked)
            << "the substrate loader put the injector in, and it hooked the class";
        EXPECT_TRUE(row.day.state.starts_with(std::string(catalogue[i].summary.key) + " = "))
            << row.day.state;
        EXPECT_NE(row.day.state, row.night.state);
        if (auto words = expected.find(row.mapClass); words != expected.end()) {
            EXPECT_EQ(row.day.state, words->second.day);
            EXPECT_EQ(row.night.state, words->second.night);
        }
        EXPECT_EQ(row.noctisOff.state, row.day.state) << "Noctis off: day again";
        EXPECT_EQ(row.noctisOn.state, row.night.state) << "Noctis on: night";
        EXPECT_FALSE(row.day.dark());
        EXPECT_TRUE(row.night.dark());
        // The pictures themselves, read back from the files the apps wrote.
        double day = luminanceOfFile(row.dayPicture);
        double night = luminanceOfFile(row.nightPicture);
        EXPECT_LT(night, day - 0.2) << "the night picture is darker than the day one";
        EXPECT_TRUE(row.followed());
        EXPECT_EQ(row.verdict(), sim::demo::Verdict::Followed);
    }
    EXPECT_TRUE(result.allFollowed());

    // Every row can be told from every other by its pictures alone, by day and by night.
    std::vector<fs::path> days, nights;
    for (const sim::demo::DemoRow& row : result.rows) {
        days.push_back(row.dayPicture);
        nights.push_back(row.nightPicture);
    }
    expectAllDiffer(days);
    expectAllDiffer(nights);

    MapPicture sheet = pictureOfFile(result.contactSheet);
    ASSERT_FALSE(sheet.rgba.empty());
    EXPECT_GT(sheet.width, 2 * sheet.height / result.rows.size())
        << "two columns: day beside night";
    EXPECT_GT(sheet.height, result.rows.size() * 100) << "a row for every map";
    // The sheet's layout: a header band of column titles over four columns (the four looks),
    // a label band left of every row.
    const sim::maps::drawing::SheetLayout layout;
    const MapPicture day = pictureOfFile(result.rows.front().dayPicture);
    const std::size_t cellWidth = day.width + layout.gap, cellHeight = day.height + layout.gap;
    const std::size_t left = layout.labelWidth + layout.gap,
                      top =
                          layout.headerHeight + sim::maps::drawing::kSheetLegendHeight + layout.gap;
    ASSERT_EQ(sheet.width, left + 4 * cellWidth) << "day, night, Noctis off, Noctis on";
    ASSERT_EQ(sheet.height, top + result.rows.size() * cellHeight);
    for (std::size_t column = 0; column < 4; ++column) {
        EXPECT_GT(inkIn(sheet, left + column * cellWidth, 0, day.width, layout.headerHeight), 50u)
            << "the title of column " << column;
    }
    EXPECT_GT(inkIn(sheet, left, layout.headerHeight, 4 * cellWidth,
                    sim::maps::drawing::kSheetLegendHeight),
              400u)
        << "the legend under the titles";
    for (std::size_t r = 0; r < result.rows.size(); ++r) {
        EXPECT_GT(inkIn(sheet, 0, top + r * cellHeight, layout.labelWidth, 20), 50u)
            << result.rows[r].mapClass << ": its app's name";
        EXPECT_GT(inkIn(sheet, 0, top + r * cellHeight + 22, layout.labelWidth, 18), 50u)
            << result.rows[r].mapClass << ": its class";
        MapPicture noctisOn = pictureOfFile(result.rows[r].noctisOnPicture);
        const std::uint8_t* shown = sheet.pixel(left + 3 * cellWidth, top + r * cellHeight);
        EXPECT_EQ(std::vector<std::uint8_t>(shown, shown + 4),
                  std::vector<std::uint8_t>(noctisOn.pixel(0, 0), noctisOn.pixel(0, 0) + 4))
            << result.rows[r].mapClass << ": the Noctis-on picture in the fourth column";
    }
}

// A catalogued map whose class the product's hook table does not list (as a toolkit added to
// the device before the product knows it) is shown, pictured and reported as not darkened by
// the product, and fails nothing. Here the demo is told the table lacks the catalogue's last
// class: the maps of every other class are still expected to follow.
TEST(Demo, AClassTheHookTableDoesNotListIsReportedAsNotDarkenedAndFailsNothing) {
    sim::testing::TempRoot root;
    const std::string unlisted(sim::maps::mapCatalogue().back().mapClass);
    sim::demo::DemoOptions options;
    options.program = DUSKVEIL_BINARY;
    options.outputFolder = root.path() / "pictures";
    options.progress = nullptr;
    std::erase(options.productClasses, unlisted);
    ASSERT_EQ(options.productClasses.size() + 1, sim::demo::hookTableClasses().size());
    sim::Result<sim::demo::DemoResult> ran = sim::demo::runDemo(options);
    ASSERT_TRUE(ran) << ran.error().message;
    ASSERT_EQ(ran->rows.size(), sim::maps::mapCatalogue().size());
    for (const sim::demo::DemoRow& row : ran->rows) {
        SCOPED_TRACE(row.mapClass);
        const bool isUnlisted = row.mapClass == unlisted;
        EXPECT_EQ(row.listed, !isUnlisted);
        EXPECT_EQ(row.verdict(), isUnlisted ? sim::demo::Verdict::NotDarkenedByProduct
                                            : sim::demo::Verdict::Followed);
        EXPECT_EQ(row.followed(), !isUnlisted);
        for (const fs::path& picture :
             {row.dayPicture, row.nightPicture, row.noctisOffPicture, row.noctisOnPicture})
            EXPECT_TRUE(fs::is_regular_file(picture)) << picture;
    }
    EXPECT_TRUE(ran->allFollowed()) << "a map the product does not darken fails nothing";
    EXPECT_EQ(sim::demo::verdictText(sim::demo::Verdict::NotDarkenedByProduct),
              "not darkened by the product");
}

// What the demo makes of a row: a class the hook table lists fails the demo unless it
// followed every phase; one it does not list never does.
TEST(Demo, TheVerdictOfARow) {
    using sim::demo::Verdict;
    auto look = [](bool dark) { return sim::demo::MapLookSeen{"", dark ? "night" : "day", false}; };
    struct Case {
        const char* what;
        bool listed, hooked;
        bool day, night, noctisOff, noctisOn;  // dark or not
        double dayLuminance, nightLuminance;
        Verdict verdict;
    };
    const Case cases[] = {
        {"followed", true, true, false, true, false, true, 0.9, 0.2, Verdict::Followed},
        {"listed, never dark", true, true, false, false, false, false, 0.9, 0.9,
         Verdict::DidNotFollow},
        {"listed, not hooked", true, false, false, true, false, true, 0.9, 0.2,
         Verdict::DidNotFollow},
        {"listed, Noctis on ignored", true, true, false, true, false, false, 0.9, 0.2,
         Verdict::DidNotFollow},
        {"listed, night no darker", true, true, false, true, false, true, 0.5, 0.6,
         Verdict::DidNotFollow},
        {"not listed, never dark", false, false, false, false, false, false, 0.9, 0.9,
         Verdict::NotDarkenedByProduct},
        {"not listed, dark anyway", false, true, false, true, false, true, 0.9, 0.2,
         Verdict::NotDarkenedByProduct},
    };
    auto rowOf = [&](const Case& c) {
        sim::demo::DemoRow row;
        row.mapClass = c.what;
        row.listed = c.listed;
        row.hooked = c.hooked;
        row.day = look(c.day);
        row.night = look(c.night);
        row.noctisOff = look(c.noctisOff);
        row.noctisOn = look(c.noctisOn);
        row.dayLuminance = c.dayLuminance;
        row.nightLuminance = c.nightLuminance;
        return row;
    };
    const sim::demo::DemoRow followed = rowOf(cases[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::demo::DemoRow row = rowOf(c);
        EXPECT_EQ(row.verdict(), c.verdict);
        EXPECT_EQ(row.followed(), c.verdict == Verdict::Followed);
        sim::demo::DemoResult result;
        result.rows = {followed, row};
        EXPECT_EQ(result.allFollowed(), c.verdict != Verdict::DidNotFollow);
    }
    sim::demo::DemoResult none;
    EXPECT_FALSE(none.allFollowed()) << "no maps: nothing followed";
    sim::demo::DemoResult onlyUnlisted;
    onlyUnlisted.rows = {rowOf(cases[5])};
    EXPECT_FALSE(onlyUnlisted.allFollowed()) << "no map the product darkens: nothing followed";
}

// What `duskveil demo` leaves in a fresh temporary folder (its $TMPDIR) after it ends.
struct DemoRun {
    sim::ExitStatus end;
    std::string lastLine;           // the contact sheet's full path
    std::size_t widest = 0;         // the widest line the demo printed
    std::vector<fs::path> scratch;  // what the demo made in $TMPDIR, with what is inside it
};

DemoRun runDemoCommand(const fs::path& tmp, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"duskveil", "demo"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    sim::SpawnOptions spawn;
    spawn.standardOutput = sim::stream::Pipe{};
    spawn.environment = sim::testing::environmentWith({"TMPDIR=" + tmp.string()});
    sim::ChildProcess demo =
        testing_support::required(sim::ChildProcess::spawn(DUSKVEIL_BINARY, arguments, spawn));
    DemoRun run;
    while (std::optional<std::string> line = demo.readLine(std::chrono::seconds(60))) {
        if (!line->empty()) run.lastLine = *line;
        run.widest = std::max(run.widest, line->size());
    }
    run.end = demo.wait();
    for (const auto& entry : fs::recursive_directory_iterator(tmp)) {
        if (entry.path().parent_path().parent_path() == tmp) run.scratch.push_back(entry.path());
    }
    return run;
}

bool holds(const DemoRun& run, const std::string& name) {
    return std::any_of(run.scratch.begin(), run.scratch.end(),
                       [&](const fs::path& p) { return p.filename() == name; });
}

TEST(DemoCommand, RemovesItsTemporaryDeviceRootUnlessKeptAndAlwaysKeepsThePictures) {
    sim::testing::TempRoot scratch;  // a folder that goes at the end, whatever the demo leaves
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool temporaryRootLeft;
    };
    const fs::path givenRoot = scratch.path() / "given-root";
    const std::vector<Case> cases = {
        {"a temporary root", {}, false},
        {"a temporary root kept", {"--keep-root"}, true},
        {"a root given", {"--root", givenRoot.string()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tmp = scratch.path() / ("tmp-" + std::to_string(&c - cases.data()));
        fs::create_directories(tmp);
        DemoRun run = runDemoCommand(tmp, c.options);
        EXPECT_TRUE(run.end.succeeded()) << run.end.describe();
        EXPECT_EQ(holds(run, "device"), c.temporaryRootLeft);
        EXPECT_TRUE(holds(run, "pictures")) << "the pictures stay";
        EXPECT_TRUE(fs::path(run.lastLine).is_absolute()) << run.lastLine;
        EXPECT_EQ(fs::path(run.lastLine).filename(), "contact-sheet.png") << run.lastLine;
        EXPECT_TRUE(fs::is_regular_file(run.lastLine))
            << "the last line is the contact sheet's path: " << run.lastLine;
        EXPECT_LE(run.widest, 100u) << "the table fits 100 columns";
    }
    EXPECT_TRUE(fs::is_directory(givenRoot / "Applications")) << "a given root stays a device";
}

// --out DIR: a new or empty folder, or one an earlier demo wrote, whose files the new run
// replaces; a folder holding anything else is refused and left as it was.
TEST(DemoCommand, AnOutputFolderIsTheDemosOwnOrRefused) {
    sim::testing::TempRoot scratch;
    const fs::path tmp = scratch.path() / "tmp";
    const fs::path out = scratch.path() / "pictures";
    fs::create_directories(tmp);
    DemoRun first = runDemoCommand(tmp, {"--out", out.string()});
    ASSERT_TRUE(first.end.succeeded()) << first.end.describe();
    EXPECT_EQ(first.lastLine, (out / "contact-sheet.png").string());
    // A file an earlier run wrote and this one does not: listed as the demo's, so it goes.
    std::ofstream(out / ".duskveil-demo", std::ios::app) << "Retired-day.png\n";
    std::ofstream(out / "Retired-day.png") << "an old picture";
    DemoRun second = runDemoCommand(tmp, {"--out", out.string()});
    ASSERT_TRUE(second.end.succeeded()) << second.end.describe();
    EXPECT_FALSE(fs::exists(out / "Retired-day.png")) << "the earlier run's files are replaced";
    EXPECT_TRUE(fs::is_regular_file(out / "contact-sheet.png"));

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const Case cases[] = {
        {"a file of the user's",
         [](const fs::path& dir) { std::ofstream(dir / "notes.txt") << "mine"; }},
        {"a folder of the user's", [](const fs::path& dir) { fs::create_directory(dir / "x"); }},
        {"no list of the demo's own",
         [](const fs::path& dir) { std::ofstream(dir / "MKMapView-day.png") << "mine"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path mine = scratch.path() / ("mine-" + std::to_string(&c - cases)) / "out";
        fs::create_directories(mine);
        c.plant(mine);
        std::vector<fs::path> before;
        for (const auto& entry : fs::directory_iterator(mine)) before.push_back(entry.path());
        std::sort(before.begin(), before.end());
        DemoRun refused = runDemoCommand(tmp, {"--out", mine.string()});
        EXPECT_EQ(refused.end.code, 1) << refused.end.describe();
        std::vector<fs::path> after;
        for (const auto& entry : fs::directory_iterator(mine)) after.push_back(entry.path());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "nothing written, nothing removed";
        EXPECT_TRUE(fs::is_empty(tmp)) << "no temporary device made for a refused run";
    }
    std::ofstream(out / "notes.txt") << "mine";
    DemoRun mixed = runDemoCommand(tmp, {"--out", out.string()});
    EXPECT_EQ(mixed.end.code, 1) << "a demo's folder with a file of the user's added";
    EXPECT_TRUE(fs::is_regular_file(out / "contact-sheet.png")) << "left as it was";
}

}  // namespace
