#include <gtest/gtest.h>

#include "tests/tools/tool_process.h"

namespace {

using tools::testing::runTool;

TEST(ColorCommand, InfoPrintsTheColourAndWhatDerivesFromIt) {
    const auto result = runTool({"color", "info", "#FF8000"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "colour   #FF8000  red 1 green 0.501961 blue 0 alpha 1\n"
              "inverse  #007FFF  red 0 green 0.498039 blue 1 alpha 1\n"
              "lighter  #FF8000  red 1 green 0.501961 blue 0 alpha 1\n"
              "darker   #BF6000  red 0.75 green 0.376471 blue 0 alpha 1\n"
              "offset   #FFBF7F  red 1 green 0.75098 blue 0.5 alpha 1\n"
              "light    no\n");
    EXPECT_EQ(result.err, "");
}

TEST(ColorCommand, LightColourIsSaidToBeLight) {
    const auto result = runTool({"color", "info", "#B3B3B3"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("offset   #595959"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("light    yes\n"), std::string::npos) << result.out;
}

TEST(ColorCommand, SurprisingTextGetsTheLibrarysAnswerAndANote) {
    struct Case {
        const char* text;
        const char* colourLine;
        const char* note;
    };
    const Case cases[] = {
        {"#xyz", "colour   #000000  red 0 green 0 blue 0 alpha 1\n", "opaque black"},
        {"", "colour   #000000  red 0 green 0 blue 0 alpha 1\n", "opaque black"},
        {"FF8000", "colour   #0F8000  ", "first character is skipped"},
        {"#FF800080", "colour   #800080  ", "only the lowest 24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = runTool({"color", "info", c.text});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with(c.colourLine)) << result.out;
        EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;
    }
}

TEST(Md5Command, PrintsTheDigestOfTheText) {
    EXPECT_EQ(runTool({"md5", "abc"}).out, "900150983cd24fb0d6963f7d28e17f72\n");
    EXPECT_EQ(runTool({"md5", "\u00e9"}).out, "66ddcd97cfdeabb2f6fb8a999b4bc76f\n");
    EXPECT_EQ(runTool({"md5", ""}).out, "d41d8cd98f00b204e9800998ecf8427e\n");
}

TEST(Md5Command, StandardInputIsDigestedWholeZeroBytesIncluded) {
    const auto result = runTool({"md5", "--stdin"}, std::string("a\0b", 3));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "70350f6027bce3713f6b76473084309b\n");
}

TEST(Md5Command, NoTextIsAnError) {
    const auto result = runTool({"md5"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("TEXT"), std::string::npos) << result.err;
}

}  // namespace
