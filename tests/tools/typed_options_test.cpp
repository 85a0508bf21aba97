// Options as people type them, as real processes: an option nobody knows, an operand left out,
// the options a command shares with the commands above it, and the device's own refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

using tools::testing::runTool;

// Counts newline characters, so 1 means one finished line; text after the last newline is not
// counted.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(TypedOptions, AnUnknownOptionIsNamedWithWhatWasMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each text is looked for as a part of the message. The misspellings drop a letter (--folow,
    // --rot, --ot) or swap two (--pgae, --jsno, --scael), and each must bring up the intended
    // option. The first --bogus case ends without a suggestion, as its text runs straight on to
    // the help hint.
    const std::vector<Case> cases = {
        {{"log", "--folow"},
         "duskveil log: unknown option '--folow'; did you mean '--follow'? (see `duskveil help "
         "log`)"},
        {{"--bogus"}, "duskveil: unknown option '--bogus' (see `duskveil help`)"},
        {{"openurl", "--bogus"}, "duskveil openurl: unknown option '--bogus'"},
        {{"settings", "show", "--pgae", "my_tweaks"}, "did you mean '--page'?"},
        {{"device", "status", "--jsno"}, "did you mean '--json'?"},
        {{"demo", "--rot", "/tmp/x"}, "did you mean '--root'?"},
        {{"image", "round", "a.png", "b.png", "--radius", "2", "--scael", "2"},
         "did you mean '--scale'?"},
        {{"md5", "-x"}, "unknown option '-x'"},
        {{"plist", "convert", "f.plist", "--format=xml1", "--ot", "-"}, "did you mean '--out'?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = runTool(c.args);
        // Status 2 stands for a command line that could not be understood; a command that was
        // understood but refused gives 1. The image and property list files named above are not
        // created by this test, so the option has to be reported before they are looked for.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_TRUE(has(result.err, c.says)) << result.err;
    }
}

// Words that look like options and are not: negative numbers, "-" for a standard stream, an
// option's value, everything after "--".
TEST(TypedOptions, ValuesThatBeginWithADashAreNoUnknownOptions) {
    // After "--" the word is text to hash, and it must give the same digest as the same two bytes
    // on standard input, with no newline added.
    EXPECT_EQ(runTool({"md5", "--", "-x"}).out, runTool({"md5", "--stdin"}, "-x").out);
    // Two failed runs could print the same nothing and pass the comparison above, so the status is
    // checked as well.
    EXPECT_EQ(runTool({"md5", "--", "-x"}).status, 0);
    // The -1 is taken as the value of --count and only then refused for its range, so the message
    // is about the number, not about an option.
    const auto negative = runTool({"notify", "watch", "x", "--count", "-1"});
    EXPECT_FALSE(has(negative.err, "unknown option")) << negative.err;
    EXPECT_TRUE(has(negative.err, "give 1 or more")) << negative.err;
}

TEST(TypedOptions, AMissingOperandIsNamedAsItsUsageNamesIt) {
    struct Case {
        std::vector<std::string> args;
        std::string operand;
    };
    // Operands are asked for in order: app send alone lacks BUNDLE_ID, and once that is given it
    // lacks LINE.
    const std::vector<Case> cases = {
        {{"openurl"}, "URL"},
        {{"app", "send"}, "BUNDLE_ID"},
        {{"app", "send", "com.apple.Maps"}, "LINE"},
        {{"screenshot"}, "BUNDLE_ID"},
        {{"launch"}, "BUNDLE_ID"},
        {{"settings", "get"}, "KEY"},
        {{"device", "noctis"}, "STATE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = runTool(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(has(result.err, c.operand + " is required")) << result.err;
        // The same incomplete command with --help must print its usage instead of the error, with
        // the operand under the same name as in the message. The space before the name keeps it
        // from matching the tail of a longer word.
        std::vector<std::string> help = c.args;
        help.push_back("--help");
        EXPECT_TRUE(has(runTool(help).out, " " + c.operand)) << "the usage names it so";
    }
}

// The help of a command lists the shared options that apply to it, and only those.
TEST(TypedOptions, HelpListsTheSharedOptionsThatApply) {
    struct Case {
        std::vector<std::string> command;
        std::vector<std::string> listed;
        std::vector<std::string> absent;
    };
    // An option belongs in the absent column when the command has no use for it: md5 touches no
    // device, so its help must leave out --root. For plist lint, which shares none, even the
    // heading must be gone.
    const std::vector<Case> cases = {
        {{"device", "status"}, {"--root", "--json"}, {}},
        {{"device", "noctis"}, {"--root"}, {"--json"}},
        {{"md5"}, {"--json"}, {"--root"}},
        {{"color", "info"}, {"--json"}, {"--root"}},
        {{"image", "round"}, {"--scale"}, {"--root", "--json"}},
        {{"image", "colors"}, {"--scale", "--json"}, {"--root"}},
        {{"settings"}, {"--root", "--json"}, {}},
        {{"plist", "lint"}, {}, {"--root", "--json", "Shared options"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.command));
        std::vector<std::string> args = c.command;
        args.push_back("--help");
        const auto help = runTool(args);
        ASSERT_EQ(help.status, 0) << help.err;
        // The newline and two spaces match only an entry at the start of a help line, so an option
        // mentioned inside a sentence does not count.
        for (const std::string& option : c.listed)
            EXPECT_TRUE(has(help.out, "\n  " + option)) << option << "\n" << help.out;
        // The second search, with a colon, is what catches the heading "Shared options:", which
        // would not be indented like an entry.
        for (const std::string& option : c.absent)
            EXPECT_FALSE(has(help.out, "\n  " + option) || has(help.out, option + ":"))
                << option << "\n"
                << help.out;
    }
}

TEST(TypedOptions, AttachHelpSaysHowToEndTheApp) {
    const auto help = runTool({"app", "attach", "--help"});
    EXPECT_TRUE(has(help.out, "duskveil app terminate")) << help.out;
    EXPECT_TRUE(has(help.out, "Ctrl-D")) << help.out;
}

TEST(TypedOptions, AnAppOfADeviceThatIsNotBootedIsRefusedAsSuch) {
    // Nothing boots this fresh device, so each command must name that as the cause. Saying that
    // the app is not running would point the user at the wrong thing.
    sim::testing::TempRoot root;
    const std::vector<std::vector<std::string>> commands = {
        {"screenshot", "com.apple.Maps", "-"},
        {"app", "send", "com.apple.Maps", "status"},
        {"app", "state", "com.apple.Maps"},
        {"app", "attach", "com.apple.Maps"},
    };
    // Each command is copied, because the list is const and --root has to be inserted in front.
    for (auto args : commands) {
        args.insert(args.begin(), {"--root", root.path().string()});
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto result = runTool(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(has(result.err, "the device is not booted")) << result.err;
        EXPECT_FALSE(has(result.err, "not running")) << result.err;
    }
}

}  // namespace
