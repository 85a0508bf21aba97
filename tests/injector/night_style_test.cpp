/*
 * Checks the night style text at three levels: its raw bytes, its layout as JSON, and the meaning
 * of its rules. The byte and layout tests compare the constant with itself, once parsed and
 * printed again, while the rule test walks the parsed array beside an independent table of
 * expected values. The last test passes the same text to the simulated maps parser, so a text that
 * is sound JSON must also be a style that parser takes. The tests share only constants and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "injector/night_style.h"
#include "sim/maps/toolkits/gms_map_style.h"

namespace {

using duskveil::NightStyleJSON;
using Json = nlohmann::ordered_json;

TEST(NightStyleJSON, IsOneAsciiLineOf2831Bytes) {
    EXPECT_EQ(NightStyleJSON.size(), 2831u);
    EXPECT_EQ(NightStyleJSON.find_first_of("\r\n\t"), std::string_view::npos);
    // Bytes from 0x20 to 0x7e pass, so a control character, DEL or any byte of a multi-byte UTF-8
    // sequence fails.
    EXPECT_TRUE(std::all_of(NightStyleJSON.begin(), NightStyleJSON.end(),
                            [](unsigned char c) { return c >= 0x20 && c < 0x7f; }));
    // Without its line breaks, two-space printing gives "[", two spaces, "{" and four spaces: 1 +
    // 2 + 1 + 4 = 8 characters before the first member name.
    EXPECT_EQ(NightStyleJSON.substr(0, 8), "[  {    ");
    EXPECT_EQ(NightStyleJSON.substr(8, 13), "\"featureType\"");
}

TEST(NightStyleJSON, IsThePrettyPrintedDocumentWithItsLineBreaksRemoved) {
    // The ordered JSON type keeps members as they were read. The default type would sort them,
    // putting elementType before featureType, and the printed text would differ.
    Json document = Json::parse(NightStyleJSON);
    std::string printed = document.dump(2);
    printed.erase(std::remove(printed.begin(), printed.end(), '\n'), printed.end());
    EXPECT_EQ(printed, NightStyleJSON);
}

// Expected values are kept as JSON text, so one table holds strings with their quotes and bare
// numbers alike.
struct Rule {
    const char* featureType;
    const char* elementType;
    const char* styler;
    const char* value;  // the JSON text of the value
};

// The night palette, in the order the maps apply it.
const Rule kRules[] = {
    {"all", "geometry", "color", "\"#242f3e\""},
    {"all", "labels.text.stroke", "lightness", "-80"},
    {"administrative", "labels.text.fill", "color", "\"#746855\""},
    {"administrative.locality", "labels.text.fill", "color", "\"#d59563\""},
    {"poi", "labels.text.fill", "color", "\"#d59563\""},
    {"poi.park", "geometry", "color", "\"#263c3f\""},
    {"poi.park", "labels.text.fill", "color", "\"#6b9a76\""},
    {"road", "geometry.fill", "color", "\"#2b3544\""},
    {"road", "labels.text.fill", "color", "\"#9ca5b3\""},
    {"road.arterial", "geometry.fill", "color", "\"#38414e\""},
    {"road.arterial", "geometry.stroke", "color", "\"#212a37\""},
    {"road.highway", "geometry.fill", "color", "\"#746855\""},
    {"road.highway", "geometry.stroke", "color", "\"#1f2835\""},
    {"road.highway", "labels.text.fill", "color", "\"#f3d19c\""},
    {"road.local", "geometry.fill", "color", "\"#38414e\""},
    {"road.local", "geometry.stroke", "color", "\"#212a37\""},
    {"transit", "geometry", "color", "\"#2f3948\""},
    {"transit.station", "labels.text.fill", "color", "\"#d59563\""},
    {"water", "geometry", "color", "\"#17263c\""},
    {"water", "labels.text.fill", "color", "\"#515c6d\""},
    {"water", "labels.text.stroke", "lightness", "-20"},
};

TEST(NightStyleJSON, HoldsTheTwentyOneRulesInOrderEachWithThreeMembersAndOneStyler) {
    Json document = Json::parse(NightStyleJSON);
    ASSERT_TRUE(document.is_array());
    // This has to stop the test on a mismatch, because the loop uses the same index for the
    // document and for kRules.
    ASSERT_EQ(document.size(), std::size(kRules));
    const std::regex colour("#[0-9a-f]{6}");
    for (std::size_t i = 0; i < document.size(); ++i) {
        SCOPED_TRACE("rule " + std::to_string(i + 1));
        const Json& rule = document[i];
        ASSERT_TRUE(rule.is_object());
        std::vector<std::string> members;
        for (const auto& [name, value] : rule.items()) members.push_back(name);
        EXPECT_EQ(members, (std::vector<std::string>{"featureType", "elementType", "stylers"}));
        EXPECT_EQ(rule["featureType"], kRules[i].featureType);
        EXPECT_EQ(rule["elementType"], kRules[i].elementType);
        const Json& stylers = rule["stylers"];
        ASSERT_TRUE(stylers.is_array());
        ASSERT_EQ(stylers.size(), 1u);
        // With exactly one member, begin() below is both valid and the whole styler.
        ASSERT_EQ(stylers[0].size(), 1u);
        const std::string name = stylers[0].begin().key();
        const Json& value = stylers[0].begin().value();
        EXPECT_EQ(name, kRules[i].styler);
        // Printing the value also checks its type: the number -80 prints as -80, but the string
        // "-80" would print with quotes and fail.
        EXPECT_EQ(value.dump(), kRules[i].value);
        if (name == "color") {
            EXPECT_TRUE(std::regex_match(value.get<std::string>(), colour));
        } else {
            EXPECT_TRUE(value.is_number_integer());
        }
    }
}

TEST(NightStyleJSON, IsAStyleThatTheGoogleMapsStyleParserAccepts) {
    auto style = sim::maps::GMSMapStyle::styleWithJSONString(std::string(NightStyleJSON));
    ASSERT_TRUE(style);
    ASSERT_EQ(style->rules().size(), 21u);
    // The parser keeps a value as JSON text, so the quotes are part of what is compared.
    EXPECT_EQ(style->rules().front().stylers.front().value, "\"#242f3e\"");
}

}  // namespace
