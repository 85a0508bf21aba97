// The main job: the whole product on one simulated device, as a user would see it.
//
//  1. In the Settings host (a process of its own), switch Duskveil on for every map app.
//  2. Start every app as a process of its own; each shows its maps; take day pictures.
//  3. In the Settings host, switch night mode on (file write, then notification); wait until
//     every app has picked it up; take night pictures.
//  4. Play the outside dark-mode tweak: its file says off, and Settings turns following on:
//     every map goes back to day. Then its file says on, and Settings saves again: night.
//  5. Write a contact sheet: a row for every map (its app and class), its four looks side by
//     side under a header that names them.
//
// The maps the demo expects to turn dark are those whose class the product's hook table lists.
// A catalogued map whose class it does not list is shown and pictured all the same, and
// reported as not darkened by the product: it fails nothing.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sim/result.h"

namespace sim::demo {

// The map classes the product's hook table lists, each once, in the table's order.
std::vector<std::string> hookTableClasses();

struct DemoOptions {
    std::string program;                 // the duskveil binary, for the apps and the Settings host
    std::filesystem::path outputFolder;  // pictures and the contact sheet (created if needed)
    std::FILE* progress = stdout;        // one line per step
    std::chrono::milliseconds followTimeout{5000};  // how long an app may take to pick a change up
    // The classes the demo expects the product to darken: those of its hook table.
    std::vector<std::string> productClasses = hookTableClasses();
};

// One look of a map as its picture shows it.
struct MapLookSeen {
    std::string state;    // the recorded state that tells it, in a few words
    std::string palette;  // what the map drew with: "day", "night", "styled", ...
    bool inverted = false;
    bool dark() const { return palette != "day" || inverted; }
};

// What the demo makes of a map.
enum class Verdict {
    Followed,              // day when it should be, dark when it should be, the night darker
    DidNotFollow,          // a class the product darkens that did not: the demo fails
    NotDarkenedByProduct,  // a class the hook table does not list: shown, expected nothing of
};
// "followed", "did not follow", "not darkened by the product".
std::string_view verdictText(Verdict verdict);

struct DemoRow {
    std::string bundleId;
    std::string mapClass;
    bool listed = true;   // the product's hook table lists the class
    bool hooked = false;  // the injector replaced the class's methods in the app
    MapLookSeen day, night, noctisOff, noctisOn;
    double dayLuminance = 0;
    double nightLuminance = 0;
    std::string appName;
    std::filesystem::path dayPicture, nightPicture, noctisOffPicture, noctisOnPicture;
    // Day when it should be, dark when it should be, and the night picture darker.
    bool followed() const;
    Verdict verdict() const;
};

struct DemoResult {
    std::vector<DemoRow> rows;
    std::filesystem::path contactSheet;
    // Some map is one the product darkens, and every such map followed.
    bool allFollowed() const;
};

// Runs the scenario on the current device root, which must be laid out. An error when an app
// or the Settings host fails; an app that merely does not follow is reported in the rows.
Result<DemoResult> runDemo(const DemoOptions& options);

}  // namespace sim::demo
