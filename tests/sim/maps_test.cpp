/*
 * Drives simulated map objects through the Objective-C runtime and checks what they record, answer
 * and draw. The usual path registers a catalogued class, creates an instance by name, sends it the
 * selectors that change its look, and reads the outcome back through state(), or through lookOf()
 * as a look that drawMap can paint. Registered classes and replaced methods belong to the whole
 * process, and nothing here undoes them. A test that expects a class to be absent therefore needs
 * a process in which no earlier test has registered it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/objc/class_method.h"
#include "platform/quartzcore/CAFilter.h"
#include "platform/substrate/substrate.h"
#include "sim/maps/catalogue.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/toolkits/citymaps.h"
#include "sim/maps/toolkits/gms_map_style.h"
#include "sim/maps/toolkits/google_maps.h"
#include "sim/maps/toolkits/mapkit.h"

namespace {

using objc::Ref;
using objc::send;
using sim::maps::GMSMapStyle;

struct StyleCase {
    const char* what;
    const char* json;
    int rules;  // -1: rejected
};

class StyleDocuments : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleDocuments, TheClassMethodAcceptsOnlyStyleArrays) {
    const StyleCase& c = GetParam();
    // Starts as a real object and not as nil, so that the last check can tell an output that was
    // cleared from one that was never written.
    id error = NSString::string("untouched");
    // Sent by selector to the class object, so the registration and the spelling of the selector
    // are tested along with the parsing.
    Ref<objc::Object> style = objc::sendToClass<Ref<objc::Object>>(
        GMSMapStyle::staticClass(), "styleWithJSONString:error:", NSString::string(c.json), &error);
    auto* parsed = objc::cast<GMSMapStyle>(style.get());
    if (c.rules < 0) {
        // A refusal shows only as a nil result: the error output is nil after a refused document
        // as well as after an accepted one.
        EXPECT_FALSE(style);
    } else {
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(static_cast<int>(parsed->rules().size()), c.rules);
    }
    EXPECT_EQ(error, nil) << "the error output is cleared";
}

// An empty array is a valid style of no rules, hence 0, which differs from the -1 of a refused
// document.
INSTANTIATE_TEST_SUITE_P(
    GMSMapStyle, StyleDocuments,
    ::testing::Values(
        StyleCase{
            "TwoRules",
            R"([{"featureType": "water", "elementType": "geometry", "stylers": [{"color": "#000000"}]},
                      {"stylers": [{"lightness": -10}, {"visibility": "off"}]}])",
            2},
        StyleCase{"EmptyArray", "[]", 0}, StyleCase{"NotJson", "[{", -1},
        StyleCase{"ObjectAtTop", R"({"stylers": []})", -1},
        StyleCase{"RuleNotAnObject", R"([1])", -1},
        StyleCase{"NoStylers", R"([{"featureType": "water"}])", -1},
        StyleCase{"StylerNotAnObject", R"([{"stylers": ["#fff"]}])", -1},
        StyleCase{"FeatureTypeNotAString", R"([{"featureType": 3, "stylers": []}])", -1},
        StyleCase{"Empty", "", -1}),
    [](const auto& instance) { return std::string(instance.param.what); });

TEST(GMSMapStyle, ARuleWithoutTypesAppliesToAllAndValuesKeepTheirJsonText) {
    auto style = GMSMapStyle::styleWithJSONString(R"([{"stylers": [{"lightness": -80}]}])");
    ASSERT_TRUE(style);
    // Uses at(), which throws when the rule is missing and so fails the test, where plain indexing
    // would read past the end.
    const auto& rule = style->rules().at(0);
    EXPECT_EQ(rule.featureType, "all");
    EXPECT_EQ(rule.elementType, "all");
    EXPECT_EQ(rule.stylers.at(0).name, "lightness");
    // The value is held as the text of the JSON number, not as a number, so the comparison is with
    // "-80" in quotes.
    EXPECT_EQ(rule.stylers.at(0).value, "-80");
}

// Found by fuzzing the parser: keeping a styler's value as JSON text recursed once per level,
// so a value nested 100,000 deep overflowed the stack. Such a document is refused; a value
// nested deeply within the limit still parses.
TEST(GMSMapStyle, RefusesDocumentsNestedTooDeepWithoutOverflowingTheStack) {
    // Puts the nesting inside a styler's value: two levels give {"a": [[]]}. The document's own
    // array and objects add a few levels on top of the number passed.
    auto styleNesting = [](std::size_t levels) {
        return R"([{"stylers": [{"a": )" + std::string(levels, '[') + std::string(levels, ']') +
               "}]}]";
    };
    EXPECT_FALSE(GMSMapStyle::styleWithJSONString(styleNesting(100'000)));
    auto within = GMSMapStyle::styleWithJSONString(styleNesting(200));
    ASSERT_TRUE(within);
    // The value is 200 opening and 200 closing brackets, kept whole and with no spaces between
    // them.
    EXPECT_EQ(within->rules().at(0).stylers.at(0).value.size(), 400u);
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(GMSMapStyle::styleWithJSONString(R"([{"stylers": [{"a": ")" +
                                                 std::string(100'000, '[') + R"(\""}]}])"));
}

TEST(MapClasses, RegisterOnlyTheClassesThatAreNamed) {
    // Holds only while nothing in this process has registered the class; the registration below is
    // what must bring it in.
    EXPECT_EQ(objc_getClass("MGLMapView"), nullptr);
    EXPECT_TRUE(sim::maps::registerMapClass("MGLMapView"));
    EXPECT_NE(objc_getClass("MGLMapView"), nullptr);
    // A refused name answers false and adds nothing to the runtime, as the lookup at the end
    // confirms for the class that belongs to PlacesKit.
    EXPECT_FALSE(sim::maps::registerMapClass("PXPlacesMapView")) << "PlacesKit's, not an app's";
    EXPECT_FALSE(sim::maps::registerMapClass("NoSuchMapView"));
    EXPECT_EQ(objc_getClass("PXPlacesMapView"), nullptr);
}

TEST(MapClasses, StateDescribesWhatTheCallsLeft) {
    sim::maps::registerMapClasses(sim::maps::appMapClassNames());
    Ref<objc::Object> view = objc::createInstance(objc_getClass("MKMapView"));
    // The order of these two messages matters, because the log checked below lists calls as they
    // came: first the bare selector, then the one with its argument written after it.
    send<void>(view, "layoutSubviews");
    send<void>(view, "_setShowsNightMode:", YES);
    auto state = sim::maps::state(view);
    ASSERT_TRUE(state);
    EXPECT_EQ(objc::describe(state->objectForKey("class")), "MKMapView");
    EXPECT_EQ(objc::describe(state->objectForKey("calls")),
              "(layoutSubviews, _setShowsNightMode: YES)");
    auto* night = objc::cast<NSNumber>(state->objectForKey("showsNightMode"));
    ASSERT_NE(night, nullptr);
    EXPECT_TRUE(night->boolValue());

    // The filter is set on the view's layer and not on the view, yet it has to appear in the state
    // of the view, which must therefore look at its layer.
    Ref<objc::Object> citymaps = objc::createInstance(objc_getClass("TACitymapsMapView"));
    send<void>(send<Ref<objc::Object>>(citymaps, "layer"),
               "setFilters:", NSArray::arrayWithObject(CAFilter::filterWithName("colorInvert")));
    EXPECT_EQ(objc::describe(sim::maps::state(citymaps)->objectForKey("layerFilters")),
              "(colorInvert)");
    EXPECT_FALSE(sim::maps::state(NSString::string("no stand-in")));
}

TEST(MapClasses, OnlyTheMostRecentCallsAreKept) {
    auto view = objc::make<sim::maps::MKMapView>();
    // Sends ten messages more than the log holds, so the limit is really passed.
    for (std::size_t i = 0; i < sim::maps::StandIn::kRecordedCalls + 10; ++i) {
        send<void>(view, "layoutSubviews");
    }
    EXPECT_EQ(view->calls().size(), sim::maps::StandIn::kRecordedCalls);
    // The counter is separate from the log and goes on past its limit, so the number of layouts
    // stays right after old entries have been dropped.
    EXPECT_EQ(view->layoutCount(), static_cast<int>(sim::maps::StandIn::kRecordedCalls + 10));
}

// Receives the implementation that the hook displaced. It is a global because replacedLayout is a
// plain function and cannot capture anything.
substrate::Imp<void> previousLayout;
// Passes straight on to the displaced implementation, so a layout still does its own work. It must
// not run before MSHookMessageEx has filled previousLayout.
void replacedLayout(id self, SEL cmd) {
    previousLayout(self, cmd);
}

TEST(MapClasses, IsReplacedTellsAStandInsOwnMethodFromAReplacement) {
    sim::maps::registerMapClass("HSIMapView");
    sim::maps::registerMapClass("TACitymapsMapView");
    // Asked before the hook is placed, to show that the later true comes from the replacement and
    // not from the mere presence of the method.
    EXPECT_FALSE(sim::maps::isReplaced("TACitymapsMapView", "layoutSubviews"));
    MSHookMessageEx(objc_getClass("TACitymapsMapView"), objc::sel("layoutSubviews"), replacedLayout,
                    &previousLayout);
    EXPECT_TRUE(sim::maps::isReplaced("TACitymapsMapView", "layoutSubviews"));
    // A replacement in one class leaves another class's methods as they were. A selector that the
    // class does not have counts as not replaced and is not an error.
    EXPECT_FALSE(sim::maps::isReplaced("HSIMapView", "mapScheme"));
    EXPECT_FALSE(sim::maps::isReplaced("HSIMapView", "noSuchSelector"));
}

// One town, drawn small, for comparing looks.
const sim::maps::drawing::MapScene& town() {
    // Made at the first call and kept for the process, so each look is drawn over the same streets
    // and a difference between two pictures can come only from the looks.
    static const sim::maps::drawing::MapScene scene =
        sim::maps::drawing::generateScene("com.example.Town", 120, 90);
    return scene;
}

// An object of the class named, with the app's classes registered (and PlacesKit's class
// when the entry's framework brings it).
Ref<objc::Object> instanceOf(const sim::maps::MapClassEntry& entry) {
    // Runs again for each instance, so registering classes that are already there has to be
    // harmless.
    sim::maps::registerMapClasses(sim::maps::appMapClassNames());
    // A framework's class is not among the app's names, so it is registered here by its own entry,
    // without loading the framework.
    if (!entry.framework.empty()) entry.registerClass();
    return objc::createInstance(objc_getClass(entry.mapClass));
}

TEST(MapCatalogue, EveryEntryNamesAClassThatAnswersWhatTheEntrySays) {
    std::set<std::string_view> classes;
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue()) {
        SCOPED_TRACE(std::string(entry.mapClass));
        // A class listed twice would make the lookup by class name ambiguous; insert() reports
        // false for the second one.
        EXPECT_TRUE(classes.insert(entry.mapClass).second) << "one entry per class";
        Ref<objc::Object> map = instanceOf(entry);
        ASSERT_TRUE(map);
        // The class has been registered by now, so this call also shows that registering again
        // still answers the class.
        EXPECT_EQ(class_getName(entry.registerClass()), entry.mapClass);
        EXPECT_TRUE(objc::respondsToSelector(map.get(), objc::sel(entry.hookedSelector)));
        for (const sim::maps::ShowMessage& message : entry.show) {
            // An empty via means that the map itself takes the message. Otherwise via is a
            // selector sent to the map first, and the object it answers is the receiver.
            Ref<objc::Object> receiver =
                message.via.empty() ? map : send<Ref<objc::Object>>(map, message.via);
            ASSERT_TRUE(receiver) << message.via << " answers an object";
            EXPECT_TRUE(objc::respondsToSelector(receiver.get(), objc::sel(message.selector)))
                << message.selector;
            // The trailing colon marks a selector that takes an argument: "setNightMode:" needs
            // one, "updateGlobalMapStyle" must have none.
            EXPECT_EQ(message.argument.empty(), !message.selector.ends_with(':'))
                << message.selector << ": an argument exactly when the selector takes one";
        }
        auto state = sim::maps::state(map);
        ASSERT_TRUE(state);
        // A map that has received no message must already hold a value for these two forms. For
        // the other forms the key may be missing until something is set, so it is not asked for.
        if (entry.summary.form == sim::maps::SummaryForm::YesNo ||
            entry.summary.form == sim::maps::SummaryForm::NameList) {
            EXPECT_TRUE(state->objectForKey(entry.summary.key))
                << entry.summary.key << " is in a new map's state";
        }
        EXPECT_TRUE(sim::maps::lookOf(map)) << "every catalogued map draws itself";
    }
}

TEST(MapCatalogue, EntriesOfOneAppAgreeOnItsNameAndScheme) {
    std::map<std::string_view, const sim::maps::CarryingApp*> apps;
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue()) {
        // The first entry of each app is kept as the pattern, and emplace leaves it in place when
        // a later entry has the same bundle id. That later entry is then compared with it.
        auto [it, first] = apps.emplace(entry.app.bundleId, &entry.app);
        if (first) continue;
        EXPECT_EQ(it->second->name, entry.app.name) << entry.mapClass;
        EXPECT_EQ(it->second->urlScheme, entry.app.urlScheme) << entry.mapClass;
    }
    EXPECT_EQ(sim::maps::catalogueEntry("HSIMapView")->app.bundleId, "com.here.HSIMaps");
    // A name that is not in the catalogue gives a null pointer, so a caller has to check before
    // using the entry.
    EXPECT_EQ(sim::maps::catalogueEntry("GMSMapStyle"), nullptr) << "a companion, not a map";
}

TEST(MapClasses, AppsRegisterTheirClassesAndCompanionsButNotAFrameworksClass) {
    const std::vector<std::string>& names = sim::maps::appMapClassNames();
    auto has = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has("GMSMapStyle")) << "comes with GMSMapView";
    EXPECT_TRUE(has("AZVectorMapViewController"));
    EXPECT_FALSE(has("PXPlacesMapView")) << "PlacesKit brings it";
}

// What each toolkit draws, decided from what its map recorded.
struct LookCase {
    const char* mapClass;
    // Runs on a new map before its look is asked for, so it stands for all that an app or a hook
    // did to the map.
    std::function<void(objc::Object* map)> calls;
    // The look's name. Inversion is told apart from it: an inverted day map is still "day", with
    // the flag below set.
    const char* palette;
    bool inverted;
};

class MapLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(MapLooks, EachToolkitDrawsWhatItsStateSays) {
    const LookCase& c = GetParam();
    // The entry is dereferenced unchecked, so each class in the cases must be in the catalogue.
    Ref<objc::Object> map = instanceOf(*sim::maps::catalogueEntry(c.mapClass));
    ASSERT_TRUE(map);
    c.calls(map.get());
    std::optional<sim::maps::drawing::MapLook> look = sim::maps::lookOf(map);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->name, c.palette);
    EXPECT_EQ(look->inverted, c.inverted);
}

// Stands in the cases that want the look of an untouched map. A std::function left empty would
// throw when called.
void nothing(objc::Object*) {}

INSTANTIATE_TEST_SUITE_P(
    Toolkits, MapLooks,
    ::testing::Values(
        LookCase{"MKMapView", nothing, "day", false},
        LookCase{"MKMapView", [](objc::Object* m) { send<void>(m, "_setShowsNightMode:", YES); },
                 "night", false},
        LookCase{"PXPlacesMapView",
                 [](objc::Object* m) { send<void>(m, "_setShowsNightMode:", YES); }, "night",
                 false},
        LookCase{"GMSMapView", nothing, "day", false},
        LookCase{"GMSMapView",
                 [](objc::Object* m) {
                     // One valid rule is enough to change the name from "day" to "styled",
                     // whatever colours the rule gives.
                     send<void>(m, "setMapStyle:",
                                GMSMapStyle::styleWithJSONString(
                                    R"([{"stylers": [{"color": "#000000"}]}])"));
                 },
                 "styled", false},
        LookCase{"GMSTilesEntityProvider",
                 [](objc::Object* m) { send<void>(m, "setPreferHighContrastDrivingStyle:", YES); },
                 "high-contrast driving", false},
        LookCase{"MGLMapView",
                 [](objc::Object* m) {
                     send<void>(m, "setStyleURL:",
                                NSURL::URLWithString("mapbox://styles/mapbox/streets-v9"));
                 },
                 "day", false},
        LookCase{"MGLMapView",
                 [](objc::Object* m) {
                     send<void>(
                         m, "setStyleURL:", NSURL::URLWithString("mapbox://styles/mapbox/dark-v9"));
                 },
                 "night", false},
        LookCase{"MGLMapView",
                 [](objc::Object* m) {
                     // This style counts as night although its name does not contain "dark", so a
                     // search for that word alone would miss it.
                     send<void>(m, "setStyleURL:",
                                NSURL::URLWithString("mapbox://styles/mapbox/navigation-night-v1"));
                 },
                 "night", false},
        LookCase{"MGLMapView",
                 [](objc::Object* m) {
                     send<void>(m, "setStyleURL:",
                                NSURL::URLWithString("mapbox://styles/mapbox/light-v10"));
                 },
                 "day", false},
        // A style the stand-in does not know keeps the day look, whatever its name says.
        LookCase{"MGLMapView",
                 [](objc::Object* m) {
                     send<void>(m, "setStyleURL:",
                                NSURL::URLWithString("mapbox://styles/someone/dark-custom"));
                 },
                 "day", false},
        LookCase{"HSIMapView",
                 [](objc::Object* m) {
                     send<void>(m, "setMapScheme:", NSString::string("normal.night"));
                 },
                 "night", false},
        LookCase{
            "HSIMapView",
            [](objc::Object* m) { send<void>(m, "setMapScheme:", NSString::string("normal.day")); },
            "day", false},
        LookCase{"TACitymapsMapView",
                 [](objc::Object* m) {
                     // The toolkit's own palette stays at day here; the dark look comes only from
                     // the filter on the layer, which sets the inverted flag.
                     send<void>(send<Ref<objc::Object>>(m, "layer"), "setFilters:",
                                NSArray::arrayWithObject(CAFilter::filterWithName("colorInvert")));
                 },
                 "day", true},
        LookCase{"AZVectorMapViewController",
                 [](objc::Object* m) { send<void>(m, "setNightMode:", YES); }, "night", false},
        LookCase{"AZVectorMapViewController", nothing, "day", false}),
    [](const auto& instance) {
        // A class has several cases, so its name alone would repeat. The index keeps the test
        // names apart.
        return std::string(instance.param.mapClass) + "_" + std::to_string(instance.index);
    });

TEST(MapLooks, EveryCataloguedMapDrawsItsDayInAStyleOfItsOwn) {
    std::vector<std::pair<std::string_view, sim::maps::drawing::MapPicture>> days;
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue()) {
        Ref<objc::Object> map = instanceOf(entry);
        std::optional<sim::maps::drawing::MapLook> look = sim::maps::lookOf(map);
        ASSERT_TRUE(look) << entry.mapClass;
        EXPECT_EQ(look->name, "day") << entry.mapClass;
        // Drawn over the shared town, so two equal pictures in the loops below mean two equal
        // looks.
        days.emplace_back(entry.mapClass, sim::maps::drawing::drawMap(town(), *look));
        // Light enough that an inverted day map (the only dark look some apps get) is dark.
        EXPECT_GT(sim::maps::drawing::meanLuminance(days.back().second), 0.75) << entry.mapClass;
    }
    for (std::size_t i = 0; i < days.size(); ++i) {
        for (std::size_t j = i + 1; j < days.size(); ++j) {
            EXPECT_NE(days[i].second.rgba, days[j].second.rgba)
                << days[i].first << " and " << days[j].first << " look alike by day";
        }
    }
}

// Each toolkit reaches night its own way and draws its own night: no two toolkits share one,
// except the Photos places map, which is MapKit inside.
TEST(MapLooks, EachToolkitsNightIsItsOwn) {
    using sim::maps::drawing::Element;
    using sim::maps::drawing::Feature;
    using sim::maps::drawing::Rgb;
    struct Night {
        const char* mapClass;
        std::function<void(objc::Object* map)> calls;
    };
    // One entry for each of eight classes, with the messages that bring that class to its night.
    // Another class gets its own entry here, and the picture comparison below then covers it.
    const Night nights[] = {
        {"MKMapView", [](objc::Object* m) { send<void>(m, "_setShowsNightMode:", YES); }},
        {"PXPlacesMapView", [](objc::Object* m) { send<void>(m, "_setShowsNightMode:", YES); }},
        {"GMSMapView",
         [](objc::Object* m) {
             send<void>(m, "setMapStyle:",
                        GMSMapStyle::styleWithJSONString(
                            R"([{"elementType": "geometry", "stylers": [{"color": "#242f3e"}]}])"));
         }},
        {"GMSTilesEntityProvider",
         [](objc::Object* m) { send<void>(m, "setPreferHighContrastDrivingStyle:", YES); }},
        {"MGLMapView",
         [](objc::Object* m) {
             send<void>(m, "setStyleURL:", NSURL::URLWithString("mapbox://styles/mapbox/dark-v9"));
         }},
        {"HSIMapView",
         [](objc::Object* m) { send<void>(m, "setMapScheme:", NSString::string("normal.night")); }},
        {"TACitymapsMapView",
         [](objc::Object* m) {
             send<void>(send<Ref<objc::Object>>(m, "layer"), "setFilters:",
                        NSArray::arrayWithObject(CAFilter::filterWithName("colorInvert")));
         }},
        {"AZVectorMapViewController", [](objc::Object* m) { send<void>(m, "setNightMode:", YES); }},
    };
    std::map<std::string, std::string> landOf;  // class -> the land's colour as drawn
    std::map<std::string, std::vector<std::uint8_t>> pictureOf;
    for (const Night& night : nights) {
        Ref<objc::Object> map = instanceOf(*sim::maps::catalogueEntry(night.mapClass));
        ASSERT_TRUE(map) << night.mapClass;
        night.calls(map.get());
        std::optional<sim::maps::drawing::MapLook> look = sim::maps::lookOf(map);
        ASSERT_TRUE(look);
        Rgb land = look->style.at(Feature::Land, Element::Fill).colour;
        // An inverted look still holds its day colours, and the complement is taken only when the
        // map is drawn. It is taken by hand here: a channel of 0.9 becomes 0.1.
        if (look->inverted) land = {1 - land.red, 1 - land.green, 1 - land.blue};
        EXPECT_LT(sim::maps::drawing::luminance(land), 0.25) << night.mapClass << " by night";
        landOf[night.mapClass] = sim::maps::drawing::hexFromRgb(land);
        pictureOf[night.mapClass] = sim::maps::drawing::drawMap(town(), *look).rgba;
    }
    std::set<std::string> lands;
    for (const auto& [mapClass, land] : landOf) lands.insert(land);
    // Two of the eight classes share MapKit's night, so seven land colours are the most there can
    // be. Six lets one more pair have the same land, as long as their pictures differ.
    EXPECT_GE(lands.size(), 6u) << "different land colours among the eight nights";
    EXPECT_EQ(pictureOf["MKMapView"], pictureOf["PXPlacesMapView"]) << "MapKit's night, shared";
    for (const auto& [a, pictureA] : pictureOf) {
        for (const auto& [b, pictureB] : pictureOf) {
            // Skips a picture against itself and the second order of each pair. The keys are
            // sorted, so the MapKit pair comes up only as MKMapView before PXPlacesMapView and one
            // order is enough to exempt it.
            if (a >= b || (a == "MKMapView" && b == "PXPlacesMapView")) continue;
            EXPECT_NE(pictureA, pictureB) << a << " and " << b << " share a night";
        }
    }
}

TEST(MapClasses, RecordedAccessorsRecordEachCallAndKeepTheValue) {
    sim::maps::registerMapClasses(sim::maps::appMapClassNames());
    Ref<objc::Object> hsi = objc::createInstance(objc_getClass("HSIMapView"));
    // Reading is recorded too, so this call becomes the first entry of the log checked below.
    EXPECT_FALSE(send<Ref<objc::Object>>(hsi, "mapScheme")) << "none until one is set";
    send<void>(hsi, "setMapScheme:", NSString::string("normal.night"));
    EXPECT_EQ(objc::describe(send<Ref<objc::Object>>(hsi, "mapScheme")), "normal.night");
    // A number where a string belongs clears the scheme set before; it does not keep the old one.
    // The log still shows the 3 that was sent.
    send<void>(hsi, "setMapScheme:", NSNumber::numberWithInteger(3));
    EXPECT_FALSE(send<Ref<objc::Object>>(hsi, "mapScheme"))
        << "an object of another class is stored as none";
    EXPECT_EQ(objc::describe(sim::maps::state(hsi)->objectForKey("calls")),
              "(mapScheme, setMapScheme: normal.night, mapScheme, setMapScheme: 3, mapScheme)");

    Ref<objc::Object> provider = objc::createInstance(objc_getClass("GMSTilesEntityProvider"));
    send<void>(provider, "setPreferHighContrastDrivingStyle:", YES);
    send<void>(provider, "updateGlobalMapStyle");
    // The cast gives access to the C++ accessors. These leave no trace in the log, which
    // afterwards holds just the two messages sent.
    auto* typed = objc::cast<sim::maps::GMSTilesEntityProvider>(provider.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->prefersHighContrastDrivingStyle());
    EXPECT_EQ(typed->calls(), (std::vector<std::string>{"setPreferHighContrastDrivingStyle: YES",
                                                        "updateGlobalMapStyle"}));

    Ref<objc::Object> google = objc::createInstance(objc_getClass("GMSMapView"));
    // Checks that a nil argument can be recorded. The expected text is built with
    // describeArgument, so the test does not fix how nil is written.
    send<void>(google, "willMoveToSuperview:", nil);
    EXPECT_EQ(objc::cast<sim::maps::GMSMapView>(google.get())->calls().back(),
              "willMoveToSuperview: " + sim::maps::describeArgument(nil));
}

TEST(PlacesKit, LoadingTheFrameworkBringsThePlacesMap) {
    // Shows that the class comes from loading the framework. It holds only if no earlier test in
    // the process has registered the class by way of its catalogue entry.
    EXPECT_EQ(objc_getClass("PXPlacesMapView"), nullptr);
    // RTLD_NOW resolves the symbols at once, so a missing one fails here with the text of
    // dlerror() and not at a later call. The handle is left open, so the class stays usable for
    // the rest of the test.
    void* framework = dlopen(PLACESKIT_EXECUTABLE, RTLD_NOW);
    ASSERT_NE(framework, nullptr) << dlerror();
    Class places = objc_getClass("PXPlacesMapView");
    ASSERT_NE(places, nullptr);
    Ref<objc::Object> view = objc::createInstance(places);
    send<void>(view, "_setShowsNightMode:", YES);
    EXPECT_TRUE(send<BOOL>(view, "showsNightMode"));
}

}  // namespace
