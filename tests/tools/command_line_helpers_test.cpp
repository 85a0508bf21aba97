/*
 * Tests the helpers behind the tool's suggestions and its coloured output by calling them
 * directly, without starting a process. Edit distance is checked first, then the choice of close
 * names, then the rules that allow colour.
 */
#include <gtest/gtest.h>

#include "tools/cli/suggestions.h"
#include "tools/cli/terminal_color.h"

namespace {

TEST(EditDistance, CountsInsertionsDeletionsSubstitutionsAndSwaps) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    // Swapping two neighbours costs one, so sohw is 1 from show, where two substitutions would
    // cost 2. From kitten to sitting it takes 3: k to s, e to i, and an added g.
    const Case cases[] = {
        {"", "", 0},
        {"show", "show", 0},
        {"sho", "show", 1},
        {"shows", "show", 1},
        {"shaw", "show", 1},
        {"sohw", "show", 1},
        {"", "tap", 3},
        {"settings", "set", 5},
        {"noctsi", "noctis", 1},
        {"kitten", "sitting", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(tools::editDistance(c.b, c.a), c.distance) << "symmetric";
    }
}

TEST(ClosestNames, SuggestsNearNamesClosestFirstAndNothingFar) {
    const std::vector<std::string> known = {"show", "get", "set", "tap"};
    EXPECT_EQ(tools::closestNames("sho", known), (std::vector<std::string>{"show"}));
    // Here tap is two edits away and is left out, so for three letters two edits are already too
    // far.
    EXPECT_EQ(tools::closestNames("sat", known), (std::vector<std::string>{"set"}));
    EXPECT_EQ(tools::closestNames("et", known), (std::vector<std::string>{"get", "set"}));
    EXPECT_EQ(tools::closestNames("gte", known), (std::vector<std::string>{"get"}));
    EXPECT_TRUE(tools::closestNames("bogus", known).empty());
    // Four letters are missing between de and device, so it is the shared beginning, not the
    // distance, that brings it in.
    const std::vector<std::string> top = {"device", "demo", "settings"};
    EXPECT_EQ(tools::closestNames("de", top), (std::vector<std::string>{"device", "demo"}))
        << "a name begun is meant";
    EXPECT_EQ(tools::closestNames("settigns", top), (std::vector<std::string>{"settings"}));
}

TEST(TerminalColour, OnlyOnATerminalAndNeverUnderNoColor) {
    struct Case {
        bool terminal;
        const char* noColor;
        bool coloured;
    };
    // An empty value counts as unset, while a value with any text in it, even "no", turns colour
    // off.
    const Case cases[] = {
        {true, nullptr, true},   {true, "", true},   {true, "1", false},
        {false, nullptr, false}, {false, "", false}, {true, "no", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::colourAllowed(c.terminal, c.noColor), c.coloured)
            << c.terminal << " " << (c.noColor ? c.noColor : "(unset)");
    }
    EXPECT_EQ(tools::alarm("NO", false), "NO");
    // The closing reset keeps the text printed after the alarm from staying bold and red.
    EXPECT_EQ(tools::alarm("NO", true), "\033[1;31mNO\033[0m");
}

TEST(TerminalColour, NeverOnADumbTerminal) {
    struct Case {
        const char* term;
        bool coloured;
    };
    // Only the exact word dumb turns colour off; an unset or empty name does not.
    const Case cases[] = {
        {nullptr, true}, {"xterm-256color", true}, {"dumb", false}, {"", true}, {"dumber", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::colourAllowed(true, nullptr, c.term), c.coloured)
            << (c.term ? c.term : "(unset)");
        EXPECT_FALSE(tools::colourAllowed(false, nullptr, c.term)) << "never off a terminal";
    }
}

}  // namespace
