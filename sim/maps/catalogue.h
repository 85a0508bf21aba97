// The catalogue of the simulated device's map classes: one entry per map class, saying which
// app carries it, how the demo shows it and how its state is summarised. Everything that
// lists map classes or their apps reads it: the classes an app process can register, the
// built-in apps a device is laid out with, and the demo's maps.
#pragma once

#include <string_view>
#include <vector>

#include "platform/objc/object.h"

namespace sim::maps {

// The app that carries a map class.
struct CarryingApp {
    std::string_view name;  // its folder "/Applications/<name>.app", executable and process
    std::string_view bundleId;
    std::string_view urlScheme;
};

// A class that comes into an app with a map class and is registered with it by name (the
// style class beside Google's map view).
struct CompanionClass {
    std::string_view name;
    Class (*registerClass)();
};

// One message an app sends when it shows its map, in the app protocol's notation.
struct ShowMessage {
    std::string_view via;       // a getter sent to the map first, whose answer receives the
                                // message ("layer"); "": the map itself
    std::string_view selector;  // "setMapScheme:"
    std::string_view argument;  // "NO", "nil", "\"normal.day\""; "": the selector takes none
};

// How the state key that tells a map's look reads in a few words.
enum class SummaryForm {
    YesNo,      // "showsNightMode = YES" (none when absent)
    Text,       // "mapScheme = normal.day"
    RuleCount,  // "mapStyle = 21 rules" (a list's length)
    NameList,   // "layerFilters = [colorInvert]"
};
struct StateSummary {
    std::string_view key;
    SummaryForm form;
};

struct MapClassEntry {
    std::string_view mapClass;
    Class (*registerClass)();  // registers the class in this process; repeating is harmless
    CarryingApp app;
    // The device path of the framework that brings the class, which the app loads when it
    // first shows such a map; "" when the app carries the class from its start.
    std::string_view framework = {};
    std::vector<CompanionClass> companions = {};
    // What the app does each time it shows the map: it asks for its own day look, as apps do
    // on every appearance, so the injector's replacements have something to turn dark.
    std::vector<ShowMessage> show;
    std::string_view hookedSelector;  // a method the injector replaces on the class
    StateSummary summary;
};

// In the order the demo shows them; apps in the order of their first entry.
const std::vector<MapClassEntry>& mapCatalogue();

// The entry of a map class, or none.
const MapClassEntry* catalogueEntry(std::string_view mapClass);

}  // namespace sim::maps
