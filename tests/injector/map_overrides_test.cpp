// The eighteen replacements, installed once into this process on every stand-in map class.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "injector/Duskveil.h"
#include "platform/foundation/NSURL.h"
#include "platform/objc/class_method.h"
#include "platform/quartzcore/CAFilter.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/toolkits/citymaps.h"
#include "sim/maps/toolkits/google_maps.h"
#include "sim/maps/toolkits/hsi_maps.h"
#include "sim/maps/toolkits/mapbox.h"
#include "sim/maps/toolkits/mapkit.h"
#include "sim/maps/toolkits/placeskit.h"
#include "sim/maps/toolkits/vector_maps.h"
#include "tests/injector/map_scenario.h"

namespace {

using duskveil::testing::callsOf;
using duskveil::testing::setNightMode;
using objc::make;
using objc::Ref;
using objc::send;
using namespace sim::maps;

// Runs once before the first test. The classes must be registered before the table is installed,
// since installation skips an entry whose class does not exist, and PlacesKit's classes have a
// registration call of their own.
class InstalledTable : public ::testing::Environment {
  public:
    void SetUp() override {
        registerMapClasses(appMapClassNames());
        registerPlacesKitClasses();
        duskveil::installHookTable(duskveil::hookTable());
    }
};
// Registered during static initialisation, ahead of the test run. GoogleTest takes ownership of
// the object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new InstalledTable);

class MapOverrides : public ::testing::Test {
  protected:
    // Night mode is state of the whole process, so it is switched off after each test. Tests that
    // begin by storing an app's value rely on starting with it off.
    void TearDown() override { setNightMode(false); }
};

// One case of the table: what happens to a fresh stand-in, told as "result ; calls ; state".
struct RowCase {
    // The entry's position in the hook table, counted from 1. Several cases may share a row when
    // one method needs more than one input.
    int row;
    const char* what;
    // Makes its own object on each call, because it is run once in each mode and nothing stored
    // while on may leak into the run while off.
    std::function<std::string()> scenario;
    std::string whileOn;
    std::string whileOff;
};

std::string text(const objc::Object* object) {
    return objc::describe(object);
}
std::string yesNo(BOOL value) {
    return value ? "YES" : "NO";
}

// One rule against the night style's 21, so the description alone tells whether the app's style or
// the night style came through.
Ref<GMSMapStyle> oneRuleStyle() {
    return GMSMapStyle::styleWithJSONString(R"([{"stylers": [{"color": "#ffffff"}]}])");
}

// A scheme stored while night mode is off, whatever the case's mode is.
Ref<HSIMapView> viewWithScheme(const char* scheme) {
    bool on = duskveil::nightModeOn();
    // The replaced setter rewrites the scheme itself while night mode is on. Storing "a.day.b.day"
    // in that mode would leave nothing for the getter to convert, and a getter case would pass
    // without testing the getter.
    setNightMode(false);
    auto view = make<HSIMapView>();
    send<void>(view, "setMapScheme:", NSString::string(scheme));
    setNightMode(on);
    return view;
}

template <class View>
std::vector<RowCase> nightModeViewRows(int first) {
    // The two view classes have the same four methods in the same table order, so `first` is the
    // row of layoutSubviews and the others follow: 6 gives rows 6 to 9, 10 gives rows 10 to 13.
    return {
        {first, "layoutSubviews",
         [] {
             auto view = make<View>();
             send<void>(view, "layoutSubviews");
             // The direct C++ call reads the view's stored state without going through the
             // replaced method, so YES here means that the replacement really set it.
             return callsOf(*view) + " ; " + yesNo(view->showsNightMode());
         },
         "layoutSubviews | _setShowsNightMode: YES ; YES", "layoutSubviews ; NO"},
        {first + 1, "_showsNightMode of a view whose night mode is off",
         [] {
             auto view = make<View>();
             // The message is sent in a statement of its own because the operands of + have no
             // fixed order, and the call log must be read after it. An empty log while on shows
             // that the original was not called.
             std::string result = yesNo(send<BOOL>(view, "_showsNightMode"));
             return result + " ; " + callsOf(*view);
         },
         "YES ; ", "NO ; _showsNightMode"},
        {first + 2, "showsNightMode of a view whose night mode is off",
         [] {
             auto view = make<View>();
             std::string result = yesNo(send<BOOL>(view, "showsNightMode"));
             return result + " ; " + callsOf(*view);
         },
         "YES ; ", "NO ; showsNightMode"},
        {first + 3, "_setShowsNightMode: NO",
         [] {
             auto view = make<View>();
             // NO is the telling argument: while on the original still runs, but receives YES in
             // its place.
             send<void>(view, "_setShowsNightMode:", NO);
             return callsOf(*view) + " ; " + yesNo(view->showsNightMode());
         },
         "_setShowsNightMode: YES ; YES", "_setShowsNightMode: NO ; NO"},
    };
}

// Row 4's schemes pin down the rewriting as a plain, case-sensitive substring replacement of each
// ".day": "a.day.b.day" becomes "a.night.b.night", and "x.dayside.Day" becomes "x.nightside.Day"
// with its capitalised part untouched.
std::vector<RowCase> rowCases() {
    std::vector<RowCase> cases = {
        {1, "willMoveToSuperview: a window",
         [] {
             auto view = make<GMSMapView>();
             // A string is enough for the superview, since the case only looks at how the argument
             // is logged. The log also fixes the order: the night style is set before the original
             // runs.
             send<void>(view, "willMoveToSuperview:", NSString::string("window"));
             return callsOf(*view);
         },
         "setMapStyle: <GMSMapStyle: 21 rules> | willMoveToSuperview: window",
         "willMoveToSuperview: window"},
        {1, "willMoveToSuperview: none (the view is being removed)",
         [] {
             auto view = make<GMSMapView>();
             send<void>(view, "willMoveToSuperview:", nil);
             return callsOf(*view);
         },
         "setMapStyle: <GMSMapStyle: 21 rules> | willMoveToSuperview: (null)",
         "willMoveToSuperview: (null)"},
        {2, "mapStyle of a view without a style",
         [] {
             auto view = make<GMSMapView>();
             std::string result = text(send<Ref<objc::Object>>(view, "mapStyle"));
             return result + " ; " + callsOf(*view);
         },
         "<GMSMapStyle: 21 rules> ; ", "(null) ; mapStyle"},
        {3, "setMapStyle: the app's style",
         [] {
             auto view = make<GMSMapView>();
             send<void>(view, "setMapStyle:", oneRuleStyle());
             return callsOf(*view) + " ; " + text(view->mapStyle());
         },
         "setMapStyle: <GMSMapStyle: 21 rules> ; <GMSMapStyle: 21 rules>",
         "setMapStyle: <GMSMapStyle: 1 rules> ; <GMSMapStyle: 1 rules>"},
        {3, "setMapStyle: none",
         [] {
             auto view = make<GMSMapView>();
             // Even nil is replaced by the night style while on, so an app cannot clear its style
             // in that mode. Row 5 differs: a nil scheme has nothing to rewrite and reaches the
             // original as nil.
             send<void>(view, "setMapStyle:", nil);
             return callsOf(*view);
         },
         "setMapStyle: <GMSMapStyle: 21 rules>", "setMapStyle: (null)"},
        {4, "mapScheme with two .day",
         [] { return text(send<Ref<objc::Object>>(viewWithScheme("a.day.b.day"), "mapScheme")); },
         "a.night.b.night", "a.day.b.day"},
        {4, "mapScheme with .day inside a name and a capitalised .Day",
         [] { return text(send<Ref<objc::Object>>(viewWithScheme("x.dayside.Day"), "mapScheme")); },
         "x.nightside.Day", "x.dayside.Day"},
        {4, "mapScheme without .day",
         [] { return text(send<Ref<objc::Object>>(viewWithScheme("standard"), "mapScheme")); },
         "standard", "standard"},
        {4, "mapScheme of a view without a scheme",
         [] { return text(send<Ref<objc::Object>>(make<HSIMapView>(), "mapScheme")); }, "(null)",
         "(null)"},
        {5, "setMapScheme: transit.day",
         [] {
             auto view = make<HSIMapView>();
             send<void>(view, "setMapScheme:", NSString::string("transit.day"));
             return text(view->mapScheme());
         },
         "transit.night", "transit.day"},
        {5, "setMapScheme: none",
         [] {
             auto view = make<HSIMapView>();
             send<void>(view, "setMapScheme:", nil);
             return callsOf(*view);
         },
         "setMapScheme: (null)", "setMapScheme: (null)"},
    };
    for (auto& c : nightModeViewRows<PXPlacesMapView>(6)) cases.push_back(std::move(c));
    for (auto& c : nightModeViewRows<MKMapView>(10)) cases.push_back(std::move(c));
    std::vector<RowCase> rest = {
        {14, "styleURL of a view without one",
         [] {
             auto view = make<MGLMapView>();
             std::string result = text(send<Ref<objc::Object>>(view, "styleURL"));
             return result + " ; " + callsOf(*view);
         },
         "mapbox://styles/mapbox/dark-v9 ; ", "(null) ; styleURL"},
        {15, "setStyleURL: the app's URL",
         [] {
             auto view = make<MGLMapView>();
             send<void>(view, "setStyleURL:", NSURL::URLWithString("https://example.com/day.json"));
             return callsOf(*view);
         },
         "setStyleURL: mapbox://styles/mapbox/dark-v9",
         "setStyleURL: https://example.com/day.json"},
        {15, "setStyleURL: none",
         [] {
             auto view = make<MGLMapView>();
             send<void>(view, "setStyleURL:", nil);
             return callsOf(*view);
         },
         "setStyleURL: mapbox://styles/mapbox/dark-v9", "setStyleURL: (null)"},
        {16, "layoutSubviews of a view whose layer has the app's filter",
         [] {
             auto view = make<TACitymapsMapView>();
             // The filter is set on the layer directly, so it leaves no entry in the call log. The
             // "layer" logged while on comes from the replacement, which then leaves colorInvert
             // as the only filter and drops the app's blur.
             view->layer()->setFilters(NSArray::arrayWithObject(CAFilter::filterWithName("blur")));
             send<void>(view, "layoutSubviews");
             std::string filters;
             for (const auto& name : view->layerFilterNames()) filters += name + " ";
             return callsOf(*view) + " ; " + filters;
         },
         "layer | layoutSubviews ; colorInvert ", "layoutSubviews ; blur "},
        {17, "viewDidLoad",
         [] {
             auto controller = make<AZVectorMapViewController>();
             // The original comes first in the log and the night setting second, so whatever the
             // original sets up cannot undo it. Row 18 follows the same order.
             send<void>(controller, "viewDidLoad");
             return callsOf(*controller) + " ; " + yesNo(controller->nightMode());
         },
         "viewDidLoad | setNightMode: YES ; YES", "viewDidLoad ; NO"},
        {18, "updateGlobalMapStyle",
         [] {
             auto provider = make<GMSTilesEntityProvider>();
             send<void>(provider, "updateGlobalMapStyle");
             return callsOf(*provider) + " ; " + yesNo(provider->prefersHighContrastDrivingStyle());
         },
         "updateGlobalMapStyle | setPreferHighContrastDrivingStyle: YES ; YES",
         "updateGlobalMapStyle ; NO"},
    };
    for (auto& c : rest) cases.push_back(std::move(c));
    return cases;
}

TEST_F(MapOverrides, EveryRowWhileOnAndWhileOff) {
    for (const RowCase& c : rowCases()) {
        SCOPED_TRACE("row " + std::to_string(c.row) + ": " + c.what);
        // The mode is set before the scenario runs because the objects are made inside it.
        // Building the list of cases sends no messages.
        setNightMode(true);
        EXPECT_EQ(c.scenario(), c.whileOn) << "while on";
        setNightMode(false);
        EXPECT_EQ(c.scenario(), c.whileOff) << "while off";
    }
}

TEST_F(MapOverrides, EveryRowOfTheTableIsCovered) {
    std::set<int> rows;
    // The set merges cases that share a row, so its size counts distinct rows. The loop below then
    // checks the installation itself, which row numbers typed by hand cannot prove.
    for (const RowCase& c : rowCases()) rows.insert(c.row);
    EXPECT_EQ(rows.size(), duskveil::hookTable().size());
    for (const auto& entry : duskveil::hookTable()) {
        EXPECT_TRUE(isReplaced(entry.className, entry.selector))
            << entry.className << " " << entry.selector;
    }
}

TEST_F(MapOverrides, TheNightStyleIsParsedAnewOnEveryCallAndTheStoredStyleIsNeverConsulted) {
    auto view = make<GMSMapView>();
    send<void>(view, "setMapStyle:", oneRuleStyle());  // while off: the app's style is stored
    setNightMode(true);
    // The count is shared by the process and has already risen for the one-rule style above, so
    // only the difference is checked.
    const auto parsesBefore = GMSMapStyle::parseCount();
    Ref<objc::Object> first = send<Ref<objc::Object>>(view, "mapStyle");
    Ref<objc::Object> second = send<Ref<objc::Object>>(view, "mapStyle");
    EXPECT_EQ(GMSMapStyle::parseCount(), parsesBefore + 2);
    ASSERT_TRUE(first && second);
    // Both references are still held here, so the second style cannot have been given the address
    // of a freed first one.
    EXPECT_NE(first.get(), second.get()) << "a new style on every call";
    EXPECT_EQ(text(first), "<GMSMapStyle: 21 rules>");
    EXPECT_EQ(text(view->mapStyle()), "<GMSMapStyle: 1 rules>") << "what the app stored stays";
}

// A style class of its own: proof that the cached handle is what the night style is built by.
objc::Ref<objc::Object> markerStyle(Class, SEL, id, id*) {
    // A string is returned in place of a style so that the result is unmistakable when described;
    // the arguments do not matter.
    return NSString::string("marker style");
}

TEST_F(MapOverrides, TheStyleClassIsLookedUpOnceAndThenTakenFromTheCache) {
    auto& cached = duskveil::nightModeState.mapStyleClass;
    // Earlier tests may already have filled the cache, so it is emptied to make the next call do
    // the lookup.
    cached.store(nullptr);
    setNightMode(true);
    auto view = make<GMSMapView>();
    send<Ref<objc::Object>>(view, "mapStyle");
    EXPECT_EQ(cached.load(), objc_getClass("GMSMapStyle")) << "the first use stores the class";

    Class marker = objc::registerClass("MarkerMapStyle", NSObject::staticClass());
    // The marker class answers the same selector that the night style is built with, so the
    // replacement can use it unchanged.
    objc::addClassMethod<Ref<objc::Object>, id, id*>(marker,
                                                     "styleWithJSONString:error:", markerStyle);
    cached.store(marker);
    EXPECT_EQ(text(send<Ref<objc::Object>>(view, "mapStyle")), "marker style")
        << "a stored class is used without a new lookup";
    // Without this, later tests in the process would get the marker string as their night style.
    // The checks above are EXPECTs, so a failure still reaches this line.
    cached.store(nullptr);
}

TEST_F(MapOverrides, TurningNightModeOffRestoresNothing) {
    setNightMode(true);
    auto citymaps = make<TACitymapsMapView>();
    auto mapKit = make<MKMapView>();
    auto hsi = make<HSIMapView>();
    auto gms = make<GMSMapView>();
    auto controller = make<AZVectorMapViewController>();
    // Each of these calls leaves a night value in the object itself: a filter, a flag, a rewritten
    // scheme or the night style in place of the app's.
    send<void>(citymaps, "layoutSubviews");
    send<void>(mapKit, "layoutSubviews");
    send<void>(hsi, "setMapScheme:", NSString::string("standard.day"));
    send<void>(gms, "setMapStyle:", oneRuleStyle());
    send<void>(controller, "viewDidLoad");

    setNightMode(false);
    // With night mode off the replacements still run, and this second round shows that they only
    // pass on to the originals and do not undo what was written earlier.
    send<void>(citymaps, "layoutSubviews");
    send<void>(mapKit, "layoutSubviews");
    send<void>(controller, "viewDidLoad");
    EXPECT_EQ(citymaps->layerFilterNames(), std::vector<std::string>{"colorInvert"});
    EXPECT_TRUE(mapKit->showsNightMode());
    EXPECT_EQ(text(send<Ref<objc::Object>>(hsi, "mapScheme")), "standard.night");
    // The app's one-rule style was replaced on its way into the setter, so the getter finds 21
    // rules stored even though it now returns the stored style.
    EXPECT_EQ(text(send<Ref<objc::Object>>(gms, "mapStyle")), "<GMSMapStyle: 21 rules>");
    EXPECT_TRUE(controller->nightMode());
}

TEST_F(MapOverrides, ReplacementsRunOnManyThreadsWhileNightModeChanges) {
    constexpr int kCallsPerThread = 500;
    auto view = make<MKMapView>();
    auto gms = make<GMSMapView>();
    // Counts the callers still at work and must equal the number of threads started below. The
    // switcher stops at zero, so a higher number would keep it looping and its join would not
    // return.
    std::atomic<int> running{4};
    std::thread switcher([&] {
        for (int i = 0; running.load() > 0; ++i) setNightMode(i % 2 == 0);
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                // All four threads share the same view and the same map, so the originals run
                // concurrently too, not just the replacements.
                send<void>(view, "layoutSubviews");
                send<BOOL>(view, "showsNightMode");
                send<Ref<objc::Object>>(gms, "mapStyle");
            }
            running.fetch_sub(1);
        });
    }
    for (auto& caller : callers) caller.join();
    switcher.join();
    // The original layout runs once per call in either mode, so the total is exact however the
    // switches fell: 4 * 500 = 2000.
    EXPECT_EQ(view->layoutCount(), 4 * kCallsPerThread);
    // The switcher may have stopped in either mode, so a known one is set before the final check.
    setNightMode(true);
    EXPECT_TRUE(send<BOOL>(view, "showsNightMode"));
}

}  // namespace
