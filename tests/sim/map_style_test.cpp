// Documents of the Google Maps style format applied to a map's look: every styler on a colour
// worked out by hand from the formulas the README states, the type hierarchy, rule order, the
// refusals that name the rule at fault, and where the injector's night document lands.
#include <gtest/gtest.h>

#include "tests/fixtures/case_names.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "injector/night_style.h"
#include "sim/maps/drawing/google_style.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/toolkits/google_maps.h"

namespace {

using namespace sim::maps::drawing;

// The ASSERT macros need a function returning void, so this helper uses ADD_FAILURE, which marks
// the test failed, and returns an empty list to let it run on. A test that indexes the rules must
// check their number first.
std::vector<StyleRule> parsed(const std::string& json) {
    auto result = parseStyleDocument(json);
    if (!result) {
        ADD_FAILURE() << json << " refused: " << result.error().message();
        return {};
    }
    return *result;
}

// Comparing text means that a formula's result has to agree only after rounding to 8 bits a
// channel.
std::string hexOf(const SceneStyle& style, Feature f, Element e) {
    return hexFromRgb(style.at(f, e).colour);
}

// The styler text is pasted between the brackets of a "stylers" array, so it may also hold several
// objects parted by commas. The expected colour is in lower case, as hexFromRgb writes it, even
// where the styler has capitals.
struct StylerCase {
    const char* styler;  // one styler object
    const char* base;    // the water fill's colour before
    const char* after;
};

class Stylers : public ::testing::TestWithParam<StylerCase> {};

TEST_P(Stylers, ChangeTheColourAsTheirFormulaSays) {
    const StylerCase& c = GetParam();
    SceneStyle style;
    // The answer of rgbFromHex is dereferenced unchecked, so a case's base must be a full
    // "#rrggbb".
    style.at(Feature::Water, Element::Fill).colour = *rgbFromHex(c.base);
    // A different colour on the same feature, to catch a rule for geometry.fill that spills into
    // the rest of geometry.
    style.at(Feature::Water, Element::Stroke).colour = *rgbFromHex("#123456");
    applyStyle(style, parsed(std::string(R"([{"featureType": "water", "elementType": )"
                                         R"("geometry.fill", "stylers": [)") +
                             c.styler + "]}]"));
    EXPECT_EQ(hexOf(style, Feature::Water, Element::Fill), c.after) << c.styler;
    EXPECT_EQ(hexOf(style, Feature::Water, Element::Stroke), "#123456")
        << "the stroke is not selected";
}

// Worked by hand: lightness 50 takes 0x20 = 32 to 32 + 223 * 0.5 = 143.5, rounded to 144 = 0x90.
// Saturation -50 on #806060 keeps the middle, 112, and halves the distance of 16 to 8, giving 120
// and 104, or #786868. Gamma 2 on #404040 takes the root of 64/255, about 0.501, which is 0x80.
// Inverting #204060 moves the middle from 64 to 191 and keeps the distance of 32: 159 and 223, or
// 0x9f and 0xdf.
INSTANTIATE_TEST_SUITE_P(
    GoogleStyle, Stylers,
    ::testing::Values(
        StylerCase{R"({"color": "#A0b1C2"})", "#000000", "#a0b1c2"},
        // lightness: towards white (c + (1-c)a) or black (c(1+a)).
        StylerCase{R"({"lightness": 50})", "#204060", "#90a0b0"},
        StylerCase{R"({"lightness": -50})", "#204060", "#102030"},
        StylerCase{R"({"lightness": 250})", "#204060", "#ffffff"},  // beyond: the end
        // saturation: the HSL saturation moved the same way; hue and lightness kept.
        StylerCase{R"({"saturation": -100})", "#ff0000", "#808080"},
        StylerCase{R"({"saturation": 100})", "#806060", "#e00000"},
        StylerCase{R"({"saturation": -50})", "#806060", "#786868"},
        // hue: the hue colour's HSL hue, the colour's own saturation and lightness.
        StylerCase{R"({"hue": "#ffff00"})", "#804040", "#808040"},
        StylerCase{R"({"hue": "#0000ff"})", "#804040", "#404080"},
        StylerCase{R"({"hue": "#808080"})", "#804040", "#804040"},  // a grey has no hue
        // gamma: HSL lightness l^(1/G).
        StylerCase{R"({"gamma": 2})", "#404040", "#808080"},
        StylerCase{R"({"gamma": 0.5})", "#808080", "#404040"},
        StylerCase{R"({"gamma": 3})", "#336699", "#9abcdd"},
        StylerCase{R"({"gamma": 5})", "#ffffff", "#ffffff"},
        // invert_lightness: HSL lightness 1 - l.
        StylerCase{R"({"invert_lightness": true})", "#204060", "#9fbfdf"},
        StylerCase{R"({"invert_lightness": true})", "#ffffff", "#000000"},
        StylerCase{R"({"invert_lightness": false})", "#204060", "#204060"},
        // Stylers of a rule apply in order: the colour first, then its lightening.
        StylerCase{R"({"color": "#000000"}, {"lightness": 50})", "#ffffff", "#808080"},
        StylerCase{R"({"visibility": "off"}, {"weight": 3})", "#204060", "#204060"}),
    [](const auto& instance) {
        return testing_support::caseName(instance.param.styler, instance.index);
    });

TEST(GoogleStyle, VisibilityAndWeightLandOnTheElementsSelected) {
    SceneStyle style;
    // The second rule overlaps the first on purpose: a local street's stroke is first simplified,
    // then switched off, while its fill keeps what the first rule gave. The first rule names no
    // element and so reaches the road labels as well as the geometry.
    applyStyle(style, parsed(R"([
        {"featureType": "road", "stylers": [{"visibility": "simplified"}]},
        {"featureType": "road.local", "elementType": "geometry.stroke",
         "stylers": [{"visibility": "off"}, {"weight": 2.5}]},
        {"featureType": "poi", "elementType": "labels.icon", "stylers": [{"visibility": "off"}]},
        {"featureType": "transit", "stylers": [{"weight": -4}]}])"));
    EXPECT_EQ(style.at(Feature::Highway, Element::Fill).visibility, Visibility::Simplified);
    EXPECT_EQ(style.at(Feature::Arterial, Element::TextFill).visibility, Visibility::Simplified);
    EXPECT_EQ(style.at(Feature::Local, Element::Stroke).visibility, Visibility::Off);
    EXPECT_EQ(style.at(Feature::Local, Element::Fill).visibility, Visibility::Simplified);
    EXPECT_EQ(style.at(Feature::Local, Element::Stroke).weight, 2.5);
    EXPECT_EQ(style.at(Feature::Water, Element::Fill).visibility, Visibility::On);
    // These three are children of "poi", parks included. The rule names only the icon, so the
    // park's text below stays on.
    for (Feature poi : {Feature::Park, Feature::Business, Feature::School})
        EXPECT_EQ(style.at(poi, Element::Icon).visibility, Visibility::Off);
    EXPECT_EQ(style.at(Feature::Park, Element::TextFill).visibility, Visibility::On);
    // The rule's weight of -4 is held at 0 and not stored as negative. Both the transit line and
    // the station come under "transit".
    EXPECT_EQ(style.at(Feature::TransitLine, Element::Fill).weight, 0) << "no weight below 0";
    EXPECT_EQ(style.at(Feature::Station, Element::Stroke).weight, 0);
}

TEST(GoogleStyle, TypesSelectThemselvesAndTheirChildrenAndLaterRulesWin) {
    SceneStyle style;
    // Built directly and not parsed, because the parser refuses type names it does not know, as
    // the refused "roads" shows. This lets "roadside" and "geometryfill" reach the matching
    // itself, where sharing a beginning with "road" or "geometry" must not be enough: a child's
    // name continues with a dot.
    const std::vector<StyleRule> rules = {
        {"all", "geometry", {Styler::color(*rgbFromHex("#242f3e"))}},
        {"road", "geometry.fill", {Styler::color(*rgbFromHex("#2b3544"))}},
        {"road.highway", "geometry.fill", {Styler::color(*rgbFromHex("#746855"))}},
        {"roadside", "geometry", {Styler::color(*rgbFromHex("#ff0000"))}},   // no kind of road
        {"water", "geometryfill", {Styler::color(*rgbFromHex("#ff0000"))}},  // no kind of geometry
        {"poi", "labels", {Styler::color(*rgbFromHex("#d59563"))}},
        {"poi.park", "labels.text.fill", {Styler::color(*rgbFromHex("#6b9a76"))}},
    };
    applyStyle(style, rules);
    EXPECT_EQ(hexOf(style, Feature::Land, Element::Fill), "#242f3e");
    EXPECT_EQ(hexOf(style, Feature::Blocks, Element::Stroke), "#242f3e");
    EXPECT_EQ(hexOf(style, Feature::Water, Element::Fill), "#242f3e");
    // The fill is set by "all" and then overwritten by "road". The stroke on the next line is not
    // covered by geometry.fill and keeps the first rule's colour.
    EXPECT_EQ(hexOf(style, Feature::Local, Element::Fill), "#2b3544");
    EXPECT_EQ(hexOf(style, Feature::Local, Element::Stroke), "#242f3e");
    EXPECT_EQ(hexOf(style, Feature::Highway, Element::Fill), "#746855");
    EXPECT_EQ(hexOf(style, Feature::Highway, Element::TextFill), "#000000") << "labels untouched";
    EXPECT_EQ(hexOf(style, Feature::School, Element::Icon), "#d59563");
    EXPECT_EQ(hexOf(style, Feature::School, Element::TextStroke), "#d59563");
    // The park's text takes the later, narrower rule, while its halo keeps the colour that "poi"
    // gave to all labels.
    EXPECT_EQ(hexOf(style, Feature::Park, Element::TextFill), "#6b9a76");
    EXPECT_EQ(hexOf(style, Feature::Park, Element::TextStroke), "#d59563");
    EXPECT_EQ(hexOf(style, Feature::Station, Element::TextFill), "#000000") << "not a poi";
}

TEST(GoogleStyle, OmittedTypesMeanAllAndUnknownStylersAreSkipped) {
    std::vector<StyleRule> rules = parsed(R"([{"stylers": [{"color": "#102030"},
        {"shadow": 3}]}])");
    // Guards the indexing of rules[0], since parsed() gives an empty list when the document is
    // refused.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].featureType, "all");
    EXPECT_EQ(rules[0].elementType, "all");
    // The unknown "shadow" is dropped while its neighbour is kept, so one bad name does not cost
    // the whole rule.
    EXPECT_EQ(rules[0].stylers.size(), 1u);
    SceneStyle style;
    applyStyle(style, rules);
    for (std::size_t f = 0; f < kFeatureCount; ++f)
        for (std::size_t e = 0; e < kElementCount; ++e)
            EXPECT_EQ(hexFromRgb(style.elements[f][e].colour), "#102030") << f << " " << e;
}

// The name in "what" becomes the test's name unchanged, so it must be made of letters and digits.
// The message is compared whole, punctuation included.
struct RefusedCase {
    const char* what;
    const char* json;
    const char* message;
};

class RefusedDocuments : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedDocuments, NameTheRuleAtFault) {
    const RefusedCase& c = GetParam();
    auto result = parseStyleDocument(c.json);
    ASSERT_FALSE(result.ok()) << c.json;
    EXPECT_EQ(result.error().message(), c.message);
}

// Rules are counted from 1 in the messages: the bad "label" stands after two good rules and is
// reported as rule 3. A problem with the document as a whole carries no rule number. Short colours
// such as "#fff" and numbers written as text are refused, not converted.
INSTANTIATE_TEST_SUITE_P(
    GoogleStyle, RefusedDocuments,
    ::testing::Values(
        RefusedCase{"NotJson", "[{", "the document is not JSON"},
        RefusedCase{"NotAnArray", R"({"stylers": []})",
                    "the document is not a JSON array of rules"},
        RefusedCase{"RuleNotAnObject", R"([{"stylers": []}, 1])", "rule 2: not an object"},
        RefusedCase{"UnknownFeature", R"([{"featureType": "roads", "stylers": []}])",
                    "rule 1: unknown feature type \"roads\""},
        RefusedCase{
            "UnknownElement",
            R"([{"stylers": []}, {"stylers": []}, {"elementType": "label", "stylers": []}])",
            "rule 3: unknown element type \"label\""},
        RefusedCase{"FeatureNotAString", R"([{"featureType": 3, "stylers": []}])",
                    "rule 1: \"featureType\" must be a string"},
        RefusedCase{"NoStylers", R"([{"featureType": "water"}])",
                    "rule 1: \"stylers\" must be an array"},
        RefusedCase{"StylerNotAnObject", R"([{"stylers": ["#fff"]}])",
                    "rule 1: each styler must be an object"},
        RefusedCase{"ShortColour", R"([{"stylers": [{"color": "#fff"}]}])",
                    "rule 1: \"color\" must be a colour \"#rrggbb\""},
        RefusedCase{"HueNotText", R"([{"stylers": [{"hue": 120}]}])",
                    "rule 1: \"hue\" must be a colour \"#rrggbb\""},
        RefusedCase{"LightnessText", R"([{"stylers": [{"lightness": "-80"}]}])",
                    "rule 1: \"lightness\" must be a number"},
        RefusedCase{"InvertNotBoolean", R"([{"stylers": [{"invert_lightness": 1}]}])",
                    "rule 1: \"invert_lightness\" must be true or false"},
        RefusedCase{"VisibilityWord", R"([{"stylers": [{"visibility": "hidden"}]}])",
                    "rule 1: \"visibility\" must be \"on\", \"off\" or \"simplified\""}),
    [](const auto& instance) { return std::string(instance.param.what); });

TEST(GoogleStyle, ADocumentNestedDeeperThanAStyleIsRefusedBeforeParsing) {
    // This is well-formed JSON, 100,000 arrays one inside the other, so the depth must be the
    // reason given. Recursion once per level could exhaust the stack at such a depth.
    auto result = parseStyleDocument(std::string(100'000, '[') + std::string(100'000, ']'));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "the document nests deeper than a style does");
    // The styler "a" is unknown and is skipped, so the document is accepted unless the 1000
    // brackets in its string are wrongly counted as levels.
    EXPECT_TRUE(
        parseStyleDocument(R"([{"stylers": [{"a": ")" + std::string(1000, '[') + R"("}]}])").ok())
        << "brackets inside strings are text";
}

// The injector's night document over the Google map's day look: each rule where it says.
TEST(GoogleStyle, TheNightDocumentLandsWhereItsRulesSay) {
    std::vector<StyleRule> rules = parsed(std::string(duskveil::NightStyleJSON));
    ASSERT_EQ(rules.size(), 21u);
    // The rules are laid over the day look, so an element that no rule touches keeps its day
    // colour and weight.
    MapLook night = styledLook(sim::maps::googleMapsDayLook(), rules);
    EXPECT_EQ(night.name, "styled");
    const SceneStyle& s = night.style;
    struct Landing {
        Feature feature;
        Element element;
        const char* hex;
    };
    // The halo values follow from lightness acting on the current colour: 255 * 0.2 = 51 = 0x33,
    // then for water 51 * 0.8 = 40.8, rounded to 41 = 0x29. Taking the second step from white
    // again would give 204 instead.
    for (const Landing& l : {
             Landing{Feature::Land, Element::Fill, "#242f3e"},
             Landing{Feature::Blocks, Element::Fill, "#242f3e"},
             Landing{Feature::Water, Element::Fill, "#17263c"},
             Landing{Feature::Highway, Element::Fill, "#746855"},
             Landing{Feature::Highway, Element::Stroke, "#1f2835"},
             Landing{Feature::Park, Element::Fill, "#263c3f"},
             Landing{Feature::Arterial, Element::Fill, "#38414e"},
             Landing{Feature::Local, Element::Stroke, "#212a37"},
             Landing{Feature::Arterial, Element::TextFill, "#9ca5b3"},
             Landing{Feature::Local, Element::TextFill, "#9ca5b3"},
             Landing{Feature::Highway, Element::TextFill, "#f3d19c"},
             Landing{Feature::Locality, Element::TextFill, "#d59563"},
             Landing{Feature::Neighbourhood, Element::TextFill, "#746855"},
             Landing{Feature::School, Element::TextFill, "#d59563"},
             Landing{Feature::Park, Element::TextFill, "#6b9a76"},
             Landing{Feature::Station, Element::TextFill, "#d59563"},
             Landing{Feature::TransitLine, Element::Fill, "#2f3948"},
             Landing{Feature::Water, Element::TextFill, "#515c6d"},
             // The day halo (white) darkened 80 %, and the water's by a further 20 %.
             Landing{Feature::Highway, Element::TextStroke, "#333333"},
             Landing{Feature::Water, Element::TextStroke, "#292929"},
         }) {
        EXPECT_EQ(hexOf(s, l.feature, l.element), l.hex)
            << featureTypeName(l.feature) << " " << elementTypeName(l.element);
    }

    // And in the picture: the land's colour is the commonest, the highway labels' and the
    // locality's text colours are drawn.
    MapScene scene = generateScene("com.google.Maps", 240, 180, 2);
    MapPicture picture = drawMap(scene, night);
    std::map<std::string, std::size_t> counts;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        ++counts[hexFromRgb(
            {picture.rgba[i] / 255.0, picture.rgba[i + 1] / 255.0, picture.rgba[i + 2] / 255.0})];
    auto commonest = std::max_element(counts.begin(), counts.end(),
                                      [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(commonest->first, "#242f3e");
    // Indexing the map adds a count of 0 for a colour that was never drawn, so an absent colour
    // fails the comparison and does not throw. Adding entries leaves the iterator held in
    // commonest valid.
    EXPECT_GT(counts["#746855"], 100u) << "the highway";
    EXPECT_GT(counts["#17263c"], 100u) << "water";
    EXPECT_GT(counts["#d59563"], 10u) << "locality and place names";
    EXPECT_GT(counts["#9ca5b3"], 10u) << "road names";
}

}  // namespace
