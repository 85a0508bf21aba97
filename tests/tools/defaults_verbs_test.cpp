// The verbs and spellings `defaults` and `plutil` users type, as real processes: arrays and
// dictionaries, read-type, domains, and plutil's names of the formats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

using nlohmann::json;
using tools::testing::readWhole;
using tools::testing::runTool;

// Every test starts from a fresh root, and the processes it runs share state only through the
// files there.
class DefaultsVerbs : public ::testing::Test {
  protected:
    // Takes a copy of the arguments, as the options that choose the root have to be put before the
    // subcommand.
    tools::testing::ToolResult defaults(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", root.path().string(), "defaults"});
        return runTool(args);
    }
    // Reads through `--json` because the comparison then tells the number 3 from the string "3".
    json read(const std::string& key) {
        const auto result = defaults({"read", "com.example.tool", key, "--json"});
        EXPECT_EQ(result.status, 0) << result.err;
        // Parsing without exceptions gives a discarded value for bad output, so a failed read
        // shows up as a failed comparison in the caller instead of ending the test with a throw.
        return json::parse(result.out, nullptr, false);
    }
    sim::testing::TempRoot root;
};

TEST_F(DefaultsVerbs, ArraysAndDictionariesAreWrittenAndAddedTo) {
    struct Case {
        std::vector<std::string> write;  // after the key
        json value;                      // what the key holds afterwards
    };
    // One key, written in turn: each -add form adds to what the case before left.
    const std::vector<Case> cases = {
        {{"-array", "a", "b"}, json::array({"a", "b"})},
        {{"-array-add", "-int", "3", "-x"}, json::array({"a", "b", 3, "-x"})},
        {{"-array"}, json::array()},
        {{"-array-add", "-bool", "YES", "-string", "-int"}, json::array({true, "-int"})},
        {{"-dict", "one", "1", "two", "-float", "2.5"}, json{{"one", "1"}, {"two", 2.5}}},
        {{"-dict-add", "three", "-int", "3", "one", "uno"},
         json{{"one", "uno"}, {"two", 2.5}, {"three", 3}}},
        {{"-dict"}, json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.write));
        std::vector<std::string> args{"write", "com.example.tool", "k"};
        args.insert(args.end(), c.write.begin(), c.write.end());
        const auto written = defaults(args);
        // A failed write ends the test, because the cases after it build on the value it should
        // have left.
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(read("k"), c.value);
    }
    // An -add form on a key that is absent starts a new collection.
    ASSERT_EQ(defaults({"write", "com.example.tool", "fresh", "-array-add", "x"}).status, 0);
    EXPECT_EQ(read("fresh"), json::array({"x"}));
}

TEST_F(DefaultsVerbs, MalformedCollectionsAreRefusedAndTheDomainKept) {
    // `k` holds an array on purpose: that is what makes `-dict-add` below a clash of kinds.
    ASSERT_EQ(defaults({"write", "com.example.tool", "k", "-array", "a"}).status, 0);
    const std::string file =
        readWhole(root.host("/var/mobile/Library/Preferences/com.example.tool.plist"));
    struct Case {
        std::vector<std::string> write;
        int status;
        std::string says;
    };
    // The first four can be refused from the arguments alone, hence 2. The last is well formed and
    // fails only because of what the key holds, hence 1. In `-dict n -int` the flag stands where
    // the value of `n` should begin, but nothing follows it, so `n` is the key reported as having
    // no value.
    const std::vector<Case> cases = {
        {{"-dict", "lonely"}, 2, "has no value after it"},
        {{"-dict", "n", "-int"}, 2, "has no value after it"},
        {{"-array", "-int", "x"}, 2, "is not a 64-bit integer"},
        {{"-array", "-bool"}, 2, "needs a value after it"},
        {{"-dict-add", "a", "b"}, 1, "holds no dictionary to add to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.write));
        std::vector<std::string> args{"write", "com.example.tool", "k"};
        args.insert(args.end(), c.write.begin(), c.write.end());
        const auto refused = defaults(args);
        EXPECT_EQ(refused.status, c.status) << refused.err;
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        // Compared inside the loop, so the trace names the case that changed the file.
        EXPECT_EQ(readWhole(root.host("/var/mobile/Library/Preferences/com.example.tool.plist")),
                  file);
    }
}

TEST_F(DefaultsVerbs, ReadTypeNamesTheTypeAsDefaultsDoes) {
    struct Case {
        std::vector<std::string> write;
        std::string type;
    };
    // All cases write the same key, so each one also shows that a value can be replaced by one of
    // another type and that the new type is the one reported. Plain `text` has no flag and counts
    // as a string.
    const std::vector<Case> cases = {
        {{"-bool", "YES"}, "boolean"}, {{"-int", "7"}, "integer"},
        {{"-float", "1.5"}, "float"},  {{"text"}, "string"},
        {{"-array", "x"}, "array"},    {{"-dict", "a", "b"}, "dictionary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::string> args{"write", "com.example.tool", "k"};
        args.insert(args.end(), c.write.begin(), c.write.end());
        ASSERT_EQ(defaults(args).status, 0);
        const auto type = defaults({"read-type", "com.example.tool", "k"});
        EXPECT_EQ(type.status, 0) << type.err;
        EXPECT_EQ(type.out, "Type is " + c.type + "\n");
    }
    // A key or a domain that is absent gives 1; leaving the key out altogether is a usage error
    // and gives 2.
    EXPECT_EQ(defaults({"read-type", "com.example.tool", "absent"}).status, 1);
    EXPECT_EQ(defaults({"read-type", "com.example.none", "k"}).status, 1);
    EXPECT_EQ(defaults({"read-type", "com.example.tool"}).status, 2) << "KEY is required";
}

TEST_F(DefaultsVerbs, DomainsListsEveryDomainOfTheDevice) {
    // A fresh root may already hold domains, so the listing is taken first and the expectation
    // further down is chosen by it.
    const auto before = defaults({"domains"});
    ASSERT_EQ(before.status, 0) << before.err;
    // Written in reverse alphabetical order, so a listing in order of creation would fail.
    for (const char* domain : {"org.zeta", "com.alpha"})
        ASSERT_EQ(defaults({"write", domain, "k", "v"}).status, 0);
    std::ofstream(root.host("/var/mobile/Library/Preferences/notes.txt")) << "not a domain";
    // A decoy with the right extension but the wrong type, where notes.txt is a file with the
    // wrong extension. Only the last folder of the path is created, so this has to follow the
    // writes, which have made Preferences.
    std::filesystem::create_directory(root.host("/var/mobile/Library/Preferences/dir.plist"));
    const auto after = defaults({"domains"});
    EXPECT_EQ(after.status, 0) << after.err;
    // An empty listing is a lone newline, and then the full line is known. Otherwise other names
    // may stand between or after the two, and only com.alpha coming first is checked.
    const std::string expected = before.out == "\n" ? "com.alpha, org.zeta\n" : "com.alpha, ";
    EXPECT_TRUE(after.out.starts_with(expected)) << after.out;
    EXPECT_NE(after.out.find("org.zeta"), std::string::npos);
    // This and the next are plain substring searches, so they hold only while no domain in a fresh
    // root has "notes" or "dir" in its name.
    EXPECT_EQ(after.out.find("notes"), std::string::npos);
    EXPECT_EQ(after.out.find("dir"), std::string::npos) << "a folder is no domain";
}

TEST(PlistFormats, PlutilsNamesOfTheFormatsAreTaken) {
    tools::testing::TempFolder folder;
    const std::string file = (folder.path() / "a.plist").string();
    std::ofstream(file) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>"
                           "<true/></dict></plist>";
    struct Case {
        const char* format;
        const char* begins;
    };
    // Both spellings of each property-list format must give the same signature. The JSON begins
    // with a brace because the root of the source is a dictionary.
    const Case cases[] = {{"binary1", "bplist00"},
                          {"xml1", "<?xml"},
                          {"binary", "bplist00"},
                          {"xml", "<?xml"},
                          {"json", "{"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // `-o -` sends the result to the standard output and leaves the source alone, so every
        // case converts the same XML file.
        const auto converted = runTool({"plist", "convert", file, "--format", c.format, "-o", "-"});
        EXPECT_EQ(converted.status, 0) << converted.err;
        EXPECT_TRUE(converted.out.starts_with(c.begins)) << converted.out;
    }
    // An unknown format is a usage error, and the message has to list the accepted names, which is
    // why it is searched for "xml1".
    const auto wrong = runTool({"plist", "convert", file, "--format", "xml2"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("xml1"), std::string::npos) << "names what is taken: " << wrong.err;
}

}  // namespace
