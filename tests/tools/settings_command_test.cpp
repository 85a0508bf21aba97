// `duskveil settings` as a user types it, as real processes on a fresh device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

using tools::testing::runTool;

// Every call runs the tool in a new process against this test's own temporary device, so one call
// learns what an earlier one did only through the files under root. Tests that make several calls
// therefore depend on their order.
class SettingsCommand : public ::testing::Test {
  protected:
    // The arguments are taken by value so the prefix can be inserted in place: {"get", "enabled"}
    // runs as --root, the folder, settings, get, enabled. The device option thus stands before the
    // command.
    tools::testing::ToolResult settings(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", root.path().string(), "settings"});
        return runTool(args);
    }
    // Passes on standard output only, including its final newline, so expected values end in "\n".
    // Exit status and standard error are dropped; call settings() where those matter.
    std::string value(const std::string& key) { return settings({"get", key}).out; }
    sim::testing::TempRoot root;
};

TEST_F(SettingsCommand, SetTakesTheWordsAUserTypesAndGetReadsTheRowBack) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // The expected states alternate between on and off, so each set has to change what the
    // previous one stored. A word that was accepted but stored nothing would be caught by the get
    // that follows. Keep the alternation when adding words.
    const Case cases[] = {
        {"on", "on"},  {"off", "off"}, {"true", "on"}, {"false", "off"}, {"yes", "on"},
        {"no", "off"}, {"1", "on"},    {"0", "off"},   {"ON", "on"},     {"No", "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto set = settings({"set", "enabled", c.typed});
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(set.out, std::string("enabled = ") + c.shown + "\n");
        EXPECT_EQ(value("enabled"), std::string(c.shown) + "\n");
    }
    // A key that matches no row is a refusal with status 1, not the status 2 that the typed option
    // tests expect for a mistyped command line.
    const auto unknown = settings({"get", "nothing"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no row with key \"nothing\""), std::string::npos) << unknown.err;
}

TEST_F(SettingsCommand, TappingASwitchFlipsItAndALinkRowOpensItsPage) {
    // A fresh device has this switch off, and each tap flips what the last one left. The row is
    // tapped by its label, Maps, while the answer names its key.
    EXPECT_EQ(value("Settings-com.apple.Maps"), "off\n");
    EXPECT_EQ(settings({"tap", "Maps"}).out, "Settings-com.apple.Maps = on\n");
    EXPECT_EQ(value("Settings-com.apple.Maps"), "on\n");
    EXPECT_EQ(settings({"tap", "Maps"}).out, "Settings-com.apple.Maps = off\n");
    EXPECT_EQ(value("Settings-com.apple.Maps"), "off\n");

    const auto opened = settings({"tap", "My Other Tweaks"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    // The whole output of the tap is compared with that of show for the same page, so the page's
    // contents need not be repeated here. The check for one known row keeps two equal but wrong
    // outputs from passing.
    const auto shown = settings({"show", "--page", "my_tweaks"});
    EXPECT_EQ(opened.out, shown.out);
    EXPECT_NE(opened.out.find("Quiet Hours"), std::string::npos) << opened.out;

    const auto group = settings({"tap", "Night mode"});
    EXPECT_EQ(group.status, 1) << "a group row does nothing when tapped";
}

// --json on every command that prints data: one document, with the keys the README names.
TEST_F(SettingsCommand, JsonDocumentsHoldTheirDocumentedKeys) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> keys;
    };
    const std::string dir = root.path().string();
    // The cases run in order on one device. The set turns enabled on, and the row check after the
    // loop relies on that, so device init at the end must leave stored settings alone.
    const std::vector<Case> cases = {
        {{"settings", "show"}, {"title", "rows"}},
        {{"settings", "get", "enabled"}, {"key", "label", "value"}},
        {{"settings", "set", "enabled", "on"}, {"key", "label", "value"}},
        {{"settings", "tap", "Email Support"}, {"tapped", "opened"}},
        {{"color", "info", "#FF8000"},
         {"text", "color", "inverse", "lighter", "darker", "offset", "light"}},
        {{"md5", "abc"}, {"md5"}},
        {{"device", "init"}, {"root", "paths"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        // Here the shared options come after the command, where settings() puts them before it;
        // both places have to work. The color and md5 commands must also accept --root, though
        // their help does not list it.
        args.insert(args.end(), {"--json", "--root", dir});
        const auto result = runTool(args);
        // Stops the test before parsing, because the parser throws on the empty or partial output
        // of a failed command.
        ASSERT_EQ(result.status, 0) << result.err;
        const auto document = nlohmann::json::parse(result.out);
        for (const std::string& key : c.keys) EXPECT_TRUE(document.contains(key)) << key;
    }
    const auto rows = nlohmann::json::parse(settings({"--json", "show"}).out)["rows"];
    ASSERT_FALSE(rows.empty());
    // The enabled switch is the second row of the page, so a row added above it moves this index.
    EXPECT_EQ(rows[1]["cell"], "PSSwitchCell");
    EXPECT_EQ(rows[1]["key"], "enabled");
    EXPECT_EQ(rows[1]["value"], "on");
    const auto colour = nlohmann::json::parse(runTool({"--json", "color", "info", "#FF8000"}).out);
    // Each channel is taken from 255: FF gives 00, 80 gives 7F (255 - 128 = 127) and 00 gives FF.
    EXPECT_EQ(colour["inverse"]["hex"], "#007FFF");
    EXPECT_EQ(colour["light"], false);
    const auto tapped = nlohmann::json::parse(settings({"--json", "tap", "Email Support"}).out);
    ASSERT_EQ(tapped["opened"].size(), 1u);
    EXPECT_TRUE(tapped["opened"][0].get<std::string>().starts_with("mailto:"));
}

// A row is found by its key or its label: exactly first, then ignoring case when only one row
// matches so; otherwise refused with the rows it could have been.
TEST_F(SettingsCommand, ARowIsFoundByItsKeyOrItsLabel) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Order matters here too: both gets read the fresh device's off, the set stores on, and the
    // later tap on enabled turns that back to off.
    const std::vector<Case> cases = {
        {{"get", "Enabled"}, "off\n"},
        {{"get", "ENABLED"}, "off\n"},
        {{"set", "Enabled", "on"}, "enabled = on\n"},
        {{"get", "follow noctis"}, "off\n"},
        {{"set", "maps", "on"}, "Settings-com.apple.Maps = on\n"},
        {{"get", "settings-com.apple.maps"}, "on\n"},
        {{"tap", "enabled"}, "enabled = off\n"},
        {{"tap", "respring"}, "tapped Respring\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = settings(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
    // The key as stored keeps its case: the row found by a case-blind match writes its own key.
    EXPECT_NE(tools::testing::readWhole(
                  root.host("/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist"))
                  .find("<key>Settings-com.apple.Maps</key>"),
              std::string::npos);

    // Another test taps a group row labelled "Night mode"; without the space the name matches
    // nothing, and the answer lists the rows that get could have read.
    const auto none = settings({"get", "Nightmode"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("the rows: enabled (Enabled), noctisIntegration (Follow Noctis)"),
              std::string::npos)
        << none.err;
    const auto button = settings({"set", "Respring", "on"});
    EXPECT_EQ(button.status, 1) << "only a switch is set";
    // The search for the button's name starts at the list, since the text before it may repeat
    // what was typed.
    const std::size_t listed = button.err.find("the rows: ");
    ASSERT_NE(listed, std::string::npos) << button.err;
    EXPECT_EQ(button.err.find("Respring", listed), std::string::npos) << "a button is no switch";
}

TEST_F(SettingsCommand, RowsAlikeButForCaseAreRefusedWithTheirNames) {
    const std::filesystem::path list =
        root.host("/Library/PreferenceBundles/duskveilsettings.bundle/Root.plist");
    std::string text = tools::testing::readWhole(list);
    const std::size_t items = text.find("<array>");
    ASSERT_NE(items, std::string::npos);
    // The 7 is the length of "<array>", so the new switch becomes the first row. That is why it
    // also comes first in the list of candidates checked below.
    text.insert(items + 7,
                "<dict><key>cell</key><string>PSSwitchCell</string><key>label</key>"
                "<string>ENABLED</string><key>key</key><string>enabledLater</string>"
                "<key>defaults</key><string>com.kestrane.duskveilsettings</string></dict>");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next process reads it.
    std::ofstream(list, std::ios::trunc) << text;

    EXPECT_EQ(settings({"set", "enabled", "on"}).out, "enabled = on\n") << "the exact key";
    EXPECT_EQ(settings({"set", "ENABLED", "on"}).out, "enabledLater = on\n") << "the exact label";
    const auto alike = settings({"get", "Enabled"});
    EXPECT_EQ(alike.status, 0) << "an exact label is no case-blind match";
    // This spelling equals no key or label exactly, but ignoring case it fits both rows, so
    // neither is picked.
    const auto ambiguous = settings({"get", "eNABLED"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_NE(ambiguous.err.find("several rows"), std::string::npos) << ambiguous.err;
    EXPECT_NE(ambiguous.err.find("enabledLater (ENABLED), enabled (Enabled)"), std::string::npos)
        << ambiguous.err;
}

}  // namespace
