// The conventions every `duskveil` command keeps, as real processes: usage errors, help, the
// shared options before or after the subcommand, and roots that hold no device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sim/maps/catalogue.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/command_walk.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using tools::testing::runTool;
using tools::testing::TempFolder;
using tools::testing::WalkedCommand;

// Counts newline characters, so a last line without one is not counted. The usage errors below
// must therefore end in a newline to count as one line.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLine, AUsageErrorIsOneLineNamingTheFaultAndTheHelpToRead) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The text in says is looked for anywhere in the line, so a row can give just the part that
    // matters: the row without arguments holds only the start of the list of commands.
    const std::vector<Case> cases = {
        {{"bogus"}, "'bogus' is not a duskveil command (see `duskveil help`)"},
        {{"setings", "show"}, "'setings' is not a duskveil command; did you mean 'settings'?"},
        {{"settings", "sho"}, "did you mean 'show'? (see `duskveil help settings`)"},
        {{"device", "noctsi", "on"}, "did you mean 'noctis'?"},
        {{}, "a command is needed: device, color"},
        {{"settings"}, "a command is needed: show, get, set or tap"},
        {{"settings", "set", "enabled"}, "(see `duskveil help settings set`)"},
        {{"settings", "set", "enabled", "maybe"}, "write on or off"},
        {{"md5"}, "give a TEXT, --stdin or --file PATH (see `duskveil help md5`)"},
        {{"image", "round", "a.png", "b.png"}, "--radius is required"},
        {{"notify", "watch", "x", "--count", "0"}, "give 1 or more"},
        {{"help", "bogus"}, "'bogus' is not a duskveil command (see `duskveil help`)"},
        {{"--json", "device", "noctis", "on"}, "--json does not apply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = runTool(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("\033["), std::string::npos) << "no colour off a terminal";
    }
}

// The subcommands a help text lists under "Subcommands:".
std::vector<std::string> listedSubcommands(const std::string& help) {
    std::vector<std::string> names;
    std::istringstream lines(help);
    // Turns true at the heading and false at the next line that is neither indented nor empty, so
    // indented lines of later parts, such as the example, are not taken for names. A blank line
    // does not end the list.
    bool inList = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Subcommands:")) {
            inList = true;
        } else if (inList && line.starts_with("  ")) {
            // The first word of each indented line is taken as a name, so an entry has to stay on
            // one line of the help.
            std::istringstream words(line);
            std::string name;
            words >> name;
            names.push_back(name);
        } else if (inList && !line.empty()) {
            inList = false;
        }
    }
    return names;
}

// Every command, found by walking `duskveil help`, prints its help with one example.
TEST(CommandLine, HelpOfEveryCommandShowsItsUsageAndOneExample) {
    // A stack of command paths still to visit. It starts with the empty path, which is plain
    // `duskveil help`; each help read pushes its subcommands as longer paths, and the walk ends
    // when those left list none.
    std::vector<std::vector<std::string>> pending = {{}};
    std::size_t seen = 0;
    while (!pending.empty()) {
        // A copy, because pop_back destroys the element on the next line.
        const std::vector<std::string> path = pending.back();
        pending.pop_back();
        std::vector<std::string> args{"help"};
        args.insert(args.end(), path.begin(), path.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto help = runTool(args);
        ASSERT_EQ(help.status, 0) << help.err;
        std::string usage = "Usage: duskveil";
        for (const std::string& word : path) usage += " " + word;
        // Stops the test when the usage is absent, since the substr below would throw on a
        // position of npos.
        ASSERT_NE(help.out.find(usage), std::string::npos) << help.out;
        // After the command's name, the usage names its operands as people type them.
        const std::size_t usageAt = help.out.find(usage);
        // Cuts out the rest of the usage line after the command's path: from "Usage: duskveil md5
        // TEXT" this would leave " TEXT".
        std::istringstream operands(help.out.substr(
            usageAt + usage.size(), help.out.find('\n', usageAt) - usageAt - usage.size()));
        // Accepts NAME, [NAME], NAME... and [NAME...], in capitals and underscores. A lower-case
        // word such as [options] fails, because regex_match has to cover the whole word.
        for (std::string word; operands >> word;)
            EXPECT_TRUE(std::regex_match(word, std::regex(R"(\[?[A-Z][A-Z_]*(\.\.\.)?\]?)")))
                << word << " in the usage of " << help.out;
        // Values are named as in the usage, never by CLI11's type word.
        EXPECT_FALSE(
            std::regex_search(help.out, std::regex(R"([A-Za-z0-9_] (TEXT|UINT|INT|FLOAT)\b)")))
            << help.out;
        EXPECT_EQ(help.out.find("\n\n\n"), std::string::npos) << "one blank line between parts";
        const std::size_t example = help.out.find("Example:\n  ");
        ASSERT_NE(example, std::string::npos) << help.out;
        EXPECT_EQ(help.out.find("Example:", example + 1), std::string::npos) << "one example";
        EXPECT_NE(help.out.find("duskveil ", example), std::string::npos) << help.out;
        // The example is the command's own, not one inherited from the command above it.
        std::string own = "duskveil";
        for (const std::string& word : path) own += " " + word;
        // The marker "Example:\n  " is 11 characters long, so the search starts on the example
        // itself and does not stop at the newline inside the marker.
        const std::size_t exampleEnd = help.out.find('\n', example + 11);
        EXPECT_NE(help.out.substr(example, exampleEnd - example).find(own), std::string::npos)
            << help.out;

        std::vector<std::string> flagged = path;
        flagged.push_back("--help");
        EXPECT_EQ(runTool(flagged).out, help.out) << "--help and `help` agree";
        for (const std::string& sub : listedSubcommands(help.out)) {
            std::vector<std::string> deeper = path;
            deeper.push_back(sub);
            pending.push_back(deeper);
        }
        ++seen;
    }
    // A lower bound, so a new command does not break the test, but a list of subcommands that can
    // no longer be read does, as the walk would then end early.
    EXPECT_GE(seen, 25u) << "the walk reached every command";
}

TEST(CommandLine, SharedOptionsGoBeforeOrAfterTheSubcommand) {
    sim::testing::TempRoot root;
    const std::string dir = root.path().string();
    // Three commands, with the shared options before the first word, between the words and after
    // the last operand; --root=DIR as a single word is tried too. The rows share one root and the
    // last three expect `enabled` to be off, so no row before them may switch it on.
    const std::vector<std::vector<std::string>> placements = {
        {"--root", dir, "device", "noctis", "on"},
        {"device", "--root", dir, "noctis", "on"},
        {"device", "noctis", "--root", dir, "on"},
        {"device", "noctis", "on", "--root", dir},
        {"--root=" + dir, "notify", "post", "x"},
        {"notify", "--root", dir, "post", "x"},
        {"notify", "post", "x", "--root", dir},
        {"--json", "--root", dir, "settings", "get", "enabled"},
        {"settings", "--json", "get", "--root", dir, "enabled"},
        {"settings", "get", "enabled", "--root", dir, "--json"},
    };
    for (const auto& args : placements) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto result = runTool(args);
        EXPECT_EQ(result.status, 0) << result.err;
        // The rows with --json are just the ones that read a setting, so their whole output can be
        // compared. The others only have to succeed.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            EXPECT_EQ(result.out,
                      "{\n  \"key\": \"enabled\",\n  \"label\": \"Enabled\",\n  "
                      "\"value\": \"off\"\n}\n");
        }
    }
    TempFolder pictures;
    const std::string blue = (pictures.path() / "blue.png").string();
    const std::string out = (pictures.path() / "round.png").string();
    ASSERT_EQ(runTool({"image", "swatch", "--color", "#0000FF", "--size", "2x2", blue}).status, 0);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"image", "--scale", "3", "round", blue, out, "--radius", "1"},
             {"image", "round", blue, out, "--radius", "1", "--scale", "3"},
             {"image", "round", "--scale", "3", blue, out, "--radius", "1"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // Without this, a run that wrote nothing would pass on the picture left by the run before.
        // On the first pass there is no file, which fs::remove accepts.
        fs::remove(out);
        ASSERT_EQ(runTool(args).status, 0);
        // Two points at three pixels per point: a PNG six pixels wide.
        const std::string png = tools::testing::readWhole(out);
        // A PNG has an 8-byte signature, then the length and type of its first chunk, 4 bytes
        // each, then width and height, 4 bytes each: 24 in all. The width is big-endian in bytes
        // 16 to 19, so byte 19 holds its lowest part, 2 * 3 = 6.
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(static_cast<unsigned char>(png[19]), 6u);
    }
}

// The walk sees the commands' examples as the shell would run them.
TEST(CommandWalk, AnExamplesArgumentsAreItsDuskveilWordsWithoutRoot) {
    struct Case {
        std::string example;
        std::vector<std::string> arguments;
    };
    // Words up to and including duskveil are dropped, so the printf before the pipe disappears,
    // and the first operator after it ends the list. An operator needs no spaces: map.png&&echo
    // splits into map.png, && and echo. Both forms of --root go, while --json stays.
    const std::vector<Case> cases = {
        {"duskveil settings get enabled", {"settings", "get", "enabled"}},
        {"duskveil device erase --root /tmp/device", {"device", "erase"}},
        {"duskveil device init --root=/tmp/device --json", {"device", "init", "--json"}},
        {"duskveil tap 'My Other Tweaks'", {"tap", "My Other Tweaks"}},
        {"duskveil color info \"#FF8000\" x\\ y", {"color", "info", "#FF8000", "x y"}},
        {"printf 'new MKMapView\\nquit\\n' | duskveil launch com.apple.Maps",
         {"launch", "com.apple.Maps"}},
        {"duskveil image same a.png b.png || echo they differ",
         {"image", "same", "a.png", "b.png"}},
        {"duskveil image is-light map.png&&echo yes", {"image", "is-light", "map.png"}},
        {"duskveil log -n 20 > log.txt", {"log", "-n", "20"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::testing::exampleArguments(c.example), c.arguments) << c.example;

    // The walk reaches the internal commands too, and says what each does with a device.
    const std::vector<WalkedCommand>& commands = tools::testing::everyCommand();
    // Finds a command by its path joined with spaces. The pointer stays good after the call
    // because everyCommand returns a static list; an unknown name gives null, which the ASSERT
    // lines catch before anything is read through it.
    auto walked = [&](const std::string& name) -> const WalkedCommand* {
        for (const WalkedCommand& command : commands)
            if (command.name() == name) return &command;
        return nullptr;
    };
    ASSERT_NE(walked("backboardd"), nullptr);
    ASSERT_NE(walked("device init"), nullptr);
    EXPECT_EQ(walked("device init")->traits.device, tools::DeviceUse::LaysOut);
    ASSERT_NE(walked("md5"), nullptr);
    EXPECT_EQ(walked("md5")->traits.device, tools::DeviceUse::None);
    // The greeting comes out as one argument with its space, since the words are split as a shell
    // would split them.
    EXPECT_EQ(walked("md5")->example, (std::vector<std::string>{"md5", "Hello, world"}));
    // walkCommands adds only commands that have recorded traits, though it goes on into the
    // subcommands of the others.
    EXPECT_EQ(walked("settings"), nullptr) << "a command that only groups others runs nothing";
}

// Every command that works on a device it does not lay out itself, found by walking the tree
// of commands, refuses a root that holds no device, names `duskveil device init`, and leaves
// the folder as it was. Each runs as its help's example shows it.
TEST(CommandLine, ARootWithoutADeviceIsRefusedAndLeftAsItWas) {
    TempFolder empty;
    // This lies inside the empty folder and is not created yet, so the loop tries both a folder
    // with nothing in it and a path that does not exist. The is_empty check below then also
    // notices a command that creates it.
    const fs::path missing = empty.path() / "nowhere";
    std::set<std::string> refusing;
    for (const WalkedCommand& command : tools::testing::everyCommand()) {
        // Commands that lay out a device or use none have no reason to refuse such a root, so they
        // are passed over.
        if (command.traits.device != tools::DeviceUse::Existing) continue;
        refusing.insert(command.name());
        for (const fs::path& root : {empty.path(), missing}) {
            std::vector<std::string> args = command.example;
            // exampleArguments took out the example's own --root, so this is the only one. It goes
            // in front, where it is accepted whatever the command.
            args.insert(args.begin(), {"--root", root.string()});
            SCOPED_TRACE(::testing::PrintToString(args));
            const auto result = runTool(args);
            // Status 1 and not 2: the command line is right, but the root cannot be used.
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_NE(result.err.find("no device at " + root.string()), std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find("`duskveil device init --root " + root.string() + "`"),
                      std::string::npos)
                << result.err;
            EXPECT_TRUE(fs::is_empty(empty.path())) << "nothing was created";
        }
    }
    // The commands a user reaches first are among those walked, the internal daemon too.
    for (const char* name : {"settings show", "settings set", "device noctis", "device boot",
                             "notify watch", "boot", "backboardd", "launch", "console"})
        EXPECT_TRUE(refusing.contains(name)) << name;
    // Runs the very command the refusals name and shows that it makes the root usable. It has to
    // come after the loop, because it creates the missing path inside the empty folder and
    // is_empty would then fail.
    const auto init = runTool({"device", "init", "--root", missing.string()});
    EXPECT_EQ(init.status, 0) << init.err;
    // Nothing here has set `enabled`, so off is what a newly laid out device answers.
    EXPECT_EQ(runTool({"settings", "get", "enabled", "--root", missing.string()}).out, "off\n");
}

}  // namespace

namespace {

// What stands in init's way is named with what to do about it.
TEST(CommandLine, InitNamesAFolderWhereTheUserLinkBelongs) {
    TempFolder root;
    // A real directory, not a link, at the path where init puts its link. The error has to give
    // the full path, so the user knows which folder to move.
    fs::create_directory(root.path() / "User");
    const auto result = runTool({"device", "init", "--root", root.path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find((root.path() / "User").string() + " exists and is not a link"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("move it away"), std::string::npos) << result.err;
}

}  // namespace

namespace {

// The demo's table as JSON: the data alone on stdout, the steps on stderr.
TEST(CommandLine, DemoPrintsItsTableAsJsonAndItsStepsOnStderr) {
    TempFolder pictures;
    // The empty string is the standard input, given only to reach the third argument, the time
    // allowed for this longer run.
    const auto result = runTool({"demo", "--json", "--out", pictures.path().string()}, "",
                                std::chrono::seconds(120));
    ASSERT_EQ(result.status, 0) << result.err;
    // Parsing the whole of standard output also shows that nothing else was printed there, since
    // parse throws on text before or after the value.
    const auto table = nlohmann::json::parse(result.out);
    EXPECT_EQ(table["allFollowed"], true);
    EXPECT_EQ(table["pictures"], pictures.path().string());
    // The number of rows comes from the catalogue, so an entry added there is expected here
    // without a change to this test.
    ASSERT_EQ(table["rows"].size(), sim::maps::mapCatalogue().size());
    for (const auto& row : table["rows"]) {
        // The luminances and the hooked state only have to be present; the lines after this loop
        // judge the verdict and the dark flags, which must be true by night and false by day.
        for (const char* key : {"app", "class", "hooked", "day", "night", "noctisOff", "noctisOn",
                                "dayLuminance", "nightLuminance", "followed", "verdict"})
            EXPECT_TRUE(row.contains(key)) << key;
        EXPECT_EQ(row["verdict"], "followed") << row["class"];
        EXPECT_EQ(row["night"]["dark"], true) << row["class"];
        EXPECT_EQ(row["day"]["dark"], false) << row["class"];
    }
    EXPECT_NE(result.err.find("demo: "), std::string::npos) << "progress on stderr";
    EXPECT_TRUE(fs::exists(table["contactSheet"].get<std::string>()));
}

}  // namespace
