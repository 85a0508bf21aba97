#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/objc/class_method.h"
#include "platform/quartzcore/CAFilter.h"
#include "platform/substrate/substrate.h"
#include "sim/maps/gms_map_style.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/night_mode_map_view.h"
#include "sim/maps/ta_citymaps_map_view.h"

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
    id error = NSString::string("untouched");
    Ref<objc::Object> style = objc::sendToClass<Ref<objc::Object>>(
        GMSMapStyle::staticClass(), "styleWithJSONString:error:", NSString::string(c.json), &error);
    auto* parsed = objc::cast<GMSMapStyle>(style.get());
    if (c.rules < 0) {
        EXPECT_FALSE(style);
    } else {
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(static_cast<int>(parsed->rules().size()), c.rules);
    }
    EXPECT_EQ(error, nil) << "the error output is cleared";
}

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
    [](const auto& info) { return std::string(info.param.what); });

TEST(GMSMapStyle, ARuleWithoutTypesAppliesToAllAndValuesKeepTheirJsonText) {
    auto style = GMSMapStyle::styleWithJSONString(R"([{"stylers": [{"lightness": -80}]}])");
    ASSERT_TRUE(style);
    const auto& rule = style->rules().at(0);
    EXPECT_EQ(rule.featureType, "all");
    EXPECT_EQ(rule.elementType, "all");
    EXPECT_EQ(rule.stylers.at(0).name, "lightness");
    EXPECT_EQ(rule.stylers.at(0).value, "-80");
}

// Found by fuzzing the parser: keeping a styler's value as JSON text recursed once per level,
// so a value nested 100,000 deep overflowed the stack. Such a document is refused; a value
// nested deeply within the limit still parses.
TEST(GMSMapStyle, RefusesDocumentsNestedTooDeepWithoutOverflowingTheStack) {
    auto styleNesting = [](std::size_t levels) {
        return R"([{"stylers": [{"a": )" + std::string(levels, '[') + std::string(levels, ']') +
               "}]}]";
    };
    EXPECT_FALSE(GMSMapStyle::styleWithJSONString(styleNesting(100'000)));
    auto within = GMSMapStyle::styleWithJSONString(styleNesting(200));
    ASSERT_TRUE(within);
    EXPECT_EQ(within->rules().at(0).stylers.at(0).value.size(), 400u);
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(GMSMapStyle::styleWithJSONString(R"([{"stylers": [{"a": ")" +
                                                 std::string(100'000, '[') + R"(\""}]}])"));
}

TEST(MapClasses, RegisterOnlyTheClassesThatAreNamed) {
    EXPECT_EQ(objc_getClass("MGLMapView"), nullptr);
    EXPECT_TRUE(sim::maps::registerMapClass("MGLMapView"));
    EXPECT_NE(objc_getClass("MGLMapView"), nullptr);
    EXPECT_FALSE(sim::maps::registerMapClass("PXPlacesMapView")) << "PlacesKit's, not an app's";
    EXPECT_FALSE(sim::maps::registerMapClass("NoSuchMapView"));
    EXPECT_EQ(objc_getClass("PXPlacesMapView"), nullptr);
}

TEST(MapClasses, StateDescribesWhatTheCallsLeft) {
    sim::maps::registerMapClasses(sim::maps::appMapClassNames());
    Ref<objc::Object> view = objc::createInstance(objc_getClass("MKMapView"));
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

    Ref<objc::Object> citymaps = objc::createInstance(objc_getClass("TACitymapsMapView"));
    send<void>(send<Ref<objc::Object>>(citymaps, "layer"),
               "setFilters:", NSArray::arrayWithObject(CAFilter::filterWithName("colorInvert")));
    EXPECT_EQ(objc::describe(sim::maps::state(citymaps)->objectForKey("layerFilters")),
              "(colorInvert)");
    EXPECT_FALSE(sim::maps::state(NSString::string("no stand-in")));
}

TEST(MapClasses, OnlyTheMostRecentCallsAreKept) {
    auto view = objc::make<sim::maps::MKMapView>();
    for (std::size_t i = 0; i < sim::maps::StandIn::kRecordedCalls + 10; ++i) {
        send<void>(view, "layoutSubviews");
    }
    EXPECT_EQ(view->calls().size(), sim::maps::StandIn::kRecordedCalls);
    EXPECT_EQ(view->layoutCount(), static_cast<int>(sim::maps::StandIn::kRecordedCalls + 10));
}

substrate::Imp<void> previousLayout;
void replacedLayout(id self, SEL cmd) {
    previousLayout(self, cmd);
}

TEST(MapClasses, IsReplacedTellsAStandInsOwnMethodFromAReplacement) {
    sim::maps::registerMapClass("HSIMapView");
    sim::maps::registerMapClass("TACitymapsMapView");
    EXPECT_FALSE(sim::maps::isReplaced("TACitymapsMapView", "layoutSubviews"));
    MSHookMessageEx(objc_getClass("TACitymapsMapView"), objc::sel("layoutSubviews"), replacedLayout,
                    &previousLayout);
    EXPECT_TRUE(sim::maps::isReplaced("TACitymapsMapView", "layoutSubviews"));
    EXPECT_FALSE(sim::maps::isReplaced("HSIMapView", "mapScheme"));
    EXPECT_FALSE(sim::maps::isReplaced("HSIMapView", "noSuchSelector"));
}

TEST(PlacesKit, LoadingTheFrameworkBringsThePlacesMap) {
    EXPECT_EQ(objc_getClass("PXPlacesMapView"), nullptr);
    void* framework = dlopen(PLACESKIT_EXECUTABLE, RTLD_NOW);
    ASSERT_NE(framework, nullptr) << dlerror();
    Class places = objc_getClass("PXPlacesMapView");
    ASSERT_NE(places, nullptr);
    Ref<objc::Object> view = objc::createInstance(places);
    send<void>(view, "_setShowsNightMode:", YES);
    EXPECT_TRUE(send<BOOL>(view, "showsNightMode"));
}

}  // namespace
