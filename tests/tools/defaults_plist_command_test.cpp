// `duskveil defaults` on a device's preference domains and `duskveil plist` on files, as real
// processes, through the project's property-list layer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using tools::testing::readWhole;
using tools::testing::runTool;
using tools::testing::TempFolder;

// A device path, not a host path. Tests map it with root.host() when they touch the file
// themselves, while dictionaryWithContentsOfFile takes it as it stands.
constexpr const char* kDomainFile = "/var/mobile/Library/Preferences/com.example.tool.plist";

// Each test gets its own fixture, so its own temporary root: no domain written by one test is
// there for the next.
class DefaultsCommand : public ::testing::Test {
  protected:
    // The arguments are taken by value because the root and the subcommand are put in front of
    // them. `--root` has to come before `defaults`, being an option of the tool as a whole.
    tools::testing::ToolResult defaults(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", root.path().string(), "defaults"});
        return runTool(args);
    }
    // The only state that lasts between two runs in a test: each run is a new process, so what one
    // writes the next can only find in files under this root.
    sim::testing::TempRoot root;
};

// All the number cases write the same key `k`, one over the other, so the last one, 2.5, is what
// the whole-domain reads further down expect to find.
TEST_F(DefaultsCommand, WritesEachTypeAndReadsItBack) {
    struct Case {
        std::vector<std::string> write;  // after the key
        std::string read;                // `defaults read DOMAIN KEY`
        // The printed text can't tell `-bool YES` from `-int 1`, as both read back as "1", so the
        // kind is checked in the file itself.
        NSNumber::Kind kind;             // for numbers, as the file holds them
    };
    // 9223372036854775807 is 2^63 - 1, the largest signed 64-bit integer. Passed through a double
    // it would come back rounded, so this case also shows that integers stay integers all the way.
    const std::vector<Case> cases = {
        {{"-bool", "YES"}, "1\n", NSNumber::Kind::Boolean},
        {{"-bool", "false"}, "0\n", NSNumber::Kind::Boolean},
        {{"-boolean", "1"}, "1\n", NSNumber::Kind::Boolean},
        {{"-int", "-42"}, "-42\n", NSNumber::Kind::Integer},
        {{"-integer", "9223372036854775807"}, "9223372036854775807\n", NSNumber::Kind::Integer},
        {{"-float", "2.5"}, "2.5\n", NSNumber::Kind::Real},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.write));
        std::vector<std::string> args{"write", "com.example.tool", "k"};
        args.insert(args.end(), c.write.begin(), c.write.end());
        const auto written = defaults(args);
        // Stops the test at once, since the reads below would otherwise report on the value the
        // previous case left in `k`.
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(defaults({"read", "com.example.tool", "k"}).out, c.read);
        // Loads the file in this process instead of asking the tool again, so a mistake shared by
        // the tool's writing and printing can't hide.
        auto file = NSDictionary::dictionaryWithContentsOfFile(kDomainFile);
        ASSERT_TRUE(file);
        // A missing key and a value of another class both end in the assertion on the next line,
        // before kind() is called through the pointer.
        auto* number = objc::cast<NSNumber>(file->objectForKey("k"));
        ASSERT_TRUE(number);
        EXPECT_EQ(number->kind(), c.kind);
    }
    // The first form has no type flag and gives a string. In the second, the word after `-string`
    // is the value even though it is spelled like a flag, so `-int` is stored as text.
    for (const auto& typed : std::vector<std::vector<std::string>>{
             {"write", "com.example.tool", "s", "hello world"},
             {"write", "com.example.tool", "t", "-string", "-int"}}) {
        ASSERT_EQ(defaults(typed).status, 0) << ::testing::PrintToString(typed);
    }
    // A single string is printed bare, without quotes; the whole-domain form below quotes it.
    EXPECT_EQ(defaults({"read", "com.example.tool", "s"}).out, "hello world\n");
    EXPECT_EQ(defaults({"read", "com.example.tool", "t"}).out, "-int\n");
    EXPECT_EQ(defaults({"read", "com.example.tool"}).out,
              "{\n  \"k\" => 2.5\n  \"s\" => \"hello world\"\n  \"t\" => \"-int\"\n}\n");
    // Both sides are parsed before they are compared, so spacing and the order of keys in the
    // tool's JSON don't matter here, only the values and their types.
    const auto json = nlohmann::json::parse(defaults({"read", "com.example.tool", "--json"}).out);
    EXPECT_EQ(json, nlohmann::json::parse(R"({"k": 2.5, "s": "hello world", "t": "-int"})"));

    // Deleting with a key removes that entry alone; the next two reads tell the removed key,
    // status 1, from one that stays, status 0.
    ASSERT_EQ(defaults({"delete", "com.example.tool", "s"}).status, 0);
    EXPECT_EQ(defaults({"read", "com.example.tool", "s"}).status, 1);
    EXPECT_EQ(defaults({"read", "com.example.tool", "t"}).status, 0) << "the other keys stay";
    // Without a key the file itself goes; a domain left behind as an empty dictionary would fail
    // the check below.
    ASSERT_EQ(defaults({"delete", "com.example.tool"}).status, 0);
    EXPECT_FALSE(fs::exists(root.host(kDomainFile)));
}

// The statuses split the mistakes in two: 2 for arguments that can't be used whatever the device
// holds, 1 for a proper request that the files on the device don't allow.
TEST_F(DefaultsCommand, MistakesAreClearErrorsAndLeaveTheFileAsItWas) {
    ASSERT_EQ(defaults({"write", "com.example.tool", "k", "-int", "7"}).status, 0);
    // Exact bytes, so that even a rewrite holding equal values in another format or order would be
    // noticed.
    const std::string before = readWhole(root.host(kDomainFile));
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(root.host("/var/mobile/Library/Preferences/com.example.junk.plist")) << "junk";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // A name with a slash is refused as a domain, so it never becomes a path that leaves the
    // Preferences folder. "nan" is refused too although common number parsers accept it, since a
    // finite number is asked for. The junk file exists but can't be parsed, and a write to it must
    // fail instead of starting a new dictionary over it.
    const std::vector<Case> cases = {
        {{"read", "com.example.none"}, 1, "the domain com.example.none does not exist"},
        {{"read", "com.example.tool", "none"}, 1, "holds no key \"none\""},
        {{"delete", "com.example.tool", "none"}, 1, "holds no key \"none\""},
        {{"delete", "com.example.none"}, 1, "does not exist"},
        {{"read", "../../etc/passwd"}, 2, "is not a domain"},
        {{"write", "a/b", "k", "v"}, 2, "is not a domain"},
        {{"write", "com.example.tool", "k", "-int", "seven"}, 2, "is not a 64-bit integer"},
        {{"write", "com.example.tool", "k", "-float", "nan"}, 2, "is not a finite number"},
        {{"write", "com.example.tool", "k", "-bool", "maybe"}, 2, "is not a boolean"},
        {{"write", "com.example.tool", "k"}, 2, "VALUE is required"},
        {{"write", "com.example.junk", "k", "v"}, 1, "is not a property list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = defaults(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // Nothing may reach the standard output on failure, or a script capturing it would take
        // the message for a value.
        EXPECT_EQ(result.out, "");
    }
    // One comparison after the loop covers all the cases: none of them may write, so a change made
    // by any of them would still show here.
    EXPECT_EQ(readWhole(root.host(kDomainFile)), before);
    EXPECT_EQ(readWhole(root.host("/var/mobile/Library/Preferences/com.example.junk.plist")),
              "junk");
}

// A value the layer reads but cannot write back as it stands (an XML date's fraction of a
// second, which libplist drops) keeps its file as it is: a write or a deletion of one key
// would change it, so neither is made. Reading it, and deleting the whole domain, still work.
TEST_F(DefaultsCommand, AFileHoldingAValueThatWouldChangeIsNotRewritten) {
    const fs::path domain = root.host(kDomainFile);
    // The test puts the file there itself before the tool has run, so it can't count on the folder
    // having been made.
    fs::create_directories(domain.parent_path());
    // The half second in `when` is the value that can't survive a rewrite; `k` is an ordinary
    // boolean beside it, and the one the commands below name.
    std::ofstream(domain) << "<plist version=\"1.0\"><dict><key>when</key>"
                             "<date>2001-01-01T00:00:00.5Z</date><key>k</key><true/></dict>"
                             "</plist>";
    const std::string before = readWhole(domain);
    // Neither command names `when`, but changing one key means writing the whole dictionary out
    // again, and that is where the fraction would be lost.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"write", "com.example.tool", "k", "-bool", "NO"},
          std::vector<std::string>{"delete", "com.example.tool", "k"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto result = defaults(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("holds a value that writing it back would change"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(readWhole(domain), before);
    }
    // `k` is still the original true, so neither the NO nor the deletion took effect in part.
    EXPECT_EQ(defaults({"read", "com.example.tool", "k"}).out, "1\n");
    // Removing the domain writes no value back, so the date is no obstacle.
    EXPECT_EQ(defaults({"delete", "com.example.tool"}).status, 0);
    EXPECT_FALSE(fs::exists(domain));
}

// Atomic because the delivery thread raises them while the test thread polls. Being globals, they
// also keep valid addresses for the observers registered with them after the test body has
// returned.
std::atomic<int> settingsPosts{0}, sentinelPosts{0};
// The observer pointer given at registration comes back as the second argument. Here it is the
// counter itself, so one function serves both names.
void heard(CFNotificationCenterRef, void* counter, CFStringRef, const void*, CFDictionaryRef) {
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// As `defaults` does, a write changes the file and tells no one.
TEST_F(DefaultsCommand, AWritePostsNothing) {
    // The Darwin centre carries notifications between processes, which this test needs as the
    // write happens in another one. Both observers must be registered before that write, or a post
    // from it would be missed and the test would pass for the wrong reason.
    auto* centre = CFNotificationCenterGetDarwinNotifyCenter();
    CFNotificationCenterAddObserver(
        centre, &settingsPosts, heard,
        NSString::string("com.kestrane.duskveilsettings/settingschanged"), nullptr,
        CFNotificationSuspensionBehaviorDeliverImmediately);
    // The sentinel shows that delivery works at all; without it, a count of zero could just as
    // well mean that nothing ever arrives.
    CFNotificationCenterAddObserver(centre, &sentinelPosts, heard,
                                    NSString::string("com.example.sentinel"), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    // Writes to the very domain whose change notification the first observer listens for, so a
    // post, if the tool made one, would be counted.
    ASSERT_EQ(
        defaults({"write", "com.kestrane.duskveilsettings", "enabled", "-bool", "YES"}).status, 0);
    // A post made after the write process ended: once it arrives, one the write made would
    // have too, since this process's delivery thread runs its sockets' datagrams in the order
    // they arrived.
    ASSERT_EQ(
        runTool({"--root", root.path().string(), "notify", "post", "com.example.sentinel"}).status,
        0);
    // Waits at most 500 x 10 ms, 5 seconds, and leaves the loop as soon as the sentinel is
    // counted.
    for (int i = 0; i < 500 && sentinelPosts.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Has to come before the check for zero, which means something only once the sentinel is known
    // to have arrived.
    ASSERT_EQ(sentinelPosts.load(), 1);
    EXPECT_EQ(settingsPosts.load(), 0);
    // Reads through another subcommand, which shows that the write reached the place the settings
    // are taken from, though no one was told.
    EXPECT_EQ(runTool({"--root", root.path().string(), "settings", "get", "enabled"}).out, "on\n")
        << "the settings page reads what was written";
}

// These commands get no `--root`: they work on ordinary host files, which each test keeps in a
// temporary folder of its own.
class PlistCommand : public ::testing::Test {
  protected:
    // Writes in binary mode so the bytes land exactly as given, and returns the full path, ready
    // to be an argument. The stream is closed before the return.
    std::string file(const std::string& name, const std::string& content) {
        const fs::path path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    TempFolder folder;
};

// Holds only kinds that JSON can hold too, so the same text serves for conversion to all three
// formats. The quotes, the negative number and the false two levels down each exercise a rule of
// the printed form.
constexpr const char* kEveryKind = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>text</key><string>a "quoted" word</string>
<key>count</key><integer>-3</integer>
<key>ratio</key><real>0.25</real>
<key>on</key><true/>
<key>list</key><array><string>x</string><dict><key>deep</key><false/></dict></array>
</dict></plist>)";

TEST_F(PlistCommand, PrintsAsPlutilDoesAndConvertsBetweenFormats) {
    const std::string source = file("every.plist", kEveryKind);
    const auto printed = runTool({"plist", "print", source});
    ASSERT_EQ(printed.status, 0) << printed.err;
    // Keys come in the order of the file, not sorted, and array items are led by their index.
    // Booleans print as words here, where `defaults read` prints 1 or 0.
    EXPECT_EQ(printed.out,
              "{\n"
              "  \"text\" => \"a \\\"quoted\\\" word\"\n"
              "  \"count\" => -3\n"
              "  \"ratio\" => 0.25\n"
              "  \"on\" => true\n"
              "  \"list\" => [\n"
              "    0 => \"x\"\n"
              "    1 => {\n"
              "      \"deep\" => false\n"
              "    }\n"
              "  ]\n"
              "}\n");
    // Kept for comparison: the JSON made later from the binary file has to equal it.
    const auto json = nlohmann::json::parse(runTool({"plist", "print", "--json", source}).out);
    EXPECT_EQ(json["list"][1]["deep"], false);
    EXPECT_EQ(json["count"], -3);

    const std::string binary = (folder.path() / "every.bplist").string();
    ASSERT_EQ(runTool({"plist", "convert", source, "--format", "binary", "-o", binary}).status, 0);
    // "bplist00" is the signature that opens a binary property list, so this shows the format
    // changed and not just the name.
    EXPECT_TRUE(readWhole(binary).starts_with("bplist00"));
    // Compared as text, so the order of the keys has to survive the binary format as well.
    EXPECT_EQ(runTool({"plist", "print", binary}).out, printed.out) << "the same value";
    const auto toJson = runTool({"plist", "convert", binary, "--format", "json", "-o", "-"});
    EXPECT_EQ(nlohmann::json::parse(toJson.out), json);
    // In place, as plutil -convert: the file becomes XML again, holding the same value.
    ASSERT_EQ(runTool({"plist", "convert", binary, "--format", "xml"}).status, 0);
    // The file is still named .bplist but now holds XML, and the print that follows must read it
    // all the same: the content decides the format, not the extension.
    EXPECT_TRUE(readWhole(binary).starts_with("<?xml"));
    EXPECT_EQ(runTool({"plist", "print", binary}).out, printed.out);
}

// Integers over the whole 64-bit signed and unsigned range print, and convert to JSON, whole.
TEST_F(PlistCommand, IntegersAtBothEndsOfTheirRangeArePrintedWhole) {
    // The values are 2^64 - 1 and -2^63. No single 64-bit type holds both, so the reader has to
    // keep signed and unsigned integers apart.
    const std::string source = file("ends.plist",
                                    "<plist version=\"1.0\"><dict>"
                                    "<key>big</key><integer>18446744073709551615</integer>"
                                    "<key>small</key><integer>-9223372036854775808</integer>"
                                    "</dict></plist>");
    EXPECT_EQ(runTool({"plist", "print", source}).out,
              "{\n  \"big\" => 18446744073709551615\n  \"small\" => -9223372036854775808\n}\n");
    const auto json = nlohmann::json::parse(
        runTool({"plist", "convert", source, "--format", "json", "-o", "-"}).out);
    EXPECT_EQ(json["big"].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(json["small"].get<std::int64_t>(), INT64_MIN);
    // Checks the digits as well as the values: a number that had gone through a double would be
    // dumped in exponent form, as 1.8446744073709552e+19.
    EXPECT_EQ(json.dump(), R"({"big":18446744073709551615,"small":-9223372036854775808})");
}

TEST_F(PlistCommand, LintAcceptsWhatTheLayerReadsAndSaysWhyItRefusesTheRest) {
    std::string deep;
    // 600 levels exceed the limit of 512, and every array is closed again, so depth is the only
    // thing wrong with the file.
    for (int i = 0; i < 600; ++i) deep += "<array>";
    for (int i = 0; i < 600; ++i) deep += "</array>";
    struct Case {
        std::string path;
        int status;
        std::string says;
    };
    // The files are made while this list is built, before the first lint. The large one is
    // 1,048,577 spaces, one byte over 1 MiB. It is no property list either, so getting the size
    // message shows that the size is judged before the content.
    const std::vector<Case> cases = {
        {file("good.plist", kEveryKind), 0, "good.plist: OK"},
        {file("junk.plist", "not a property list"), 1, "is not a property list"},
        {file("deep.plist", "<plist version=\"1.0\">" + deep + "</plist>"), 1, "at most 512 deep"},
        {file("large.plist", std::string((1 << 20) + 1, ' ')), 1, "more than the 1 MiB"},
        {(folder.path() / "missing.plist").string(), 1, "does not exist"},
        {folder.path().string(), 1, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = runTool({"plist", "lint", c.path});
        EXPECT_EQ(result.status, c.status);
        // The verdict for a good file goes to the standard output, the reason for a refusal to the
        // standard error.
        EXPECT_NE((c.status == 0 ? result.out : result.err).find(c.says), std::string::npos)
            << result.out << result.err;
    }
}

TEST_F(PlistCommand, AValueJsonCannotHoldIsRefusedAndTheFileKept) {
    const std::string dated = file("dated.plist",
                                   "<plist version=\"1.0\"><dict><key>when</key>"
                                   "<date>2020-01-02T03:04:05Z</date></dict></plist>");
    const std::string before = readWhole(dated);
    // Without `-o` the result would replace the source, so the conversion must have succeeded in
    // full before the file is touched.
    const auto result = runTool({"plist", "convert", dated, "--format", "json"});
    EXPECT_EQ(result.status, 1);
    // The message quotes the offending value in the form `plist print` gives it, so it can be
    // found in the printed file.
    EXPECT_NE(result.err.find("JSON has no date value (2020-01-02 03:04:05 +0000)"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readWhole(dated), before);
    EXPECT_EQ(runTool({"plist", "print", dated}).out,
              "{\n  \"when\" => 2020-01-02 03:04:05 +0000\n}\n");
}

}  // namespace
