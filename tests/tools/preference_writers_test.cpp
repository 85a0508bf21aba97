// Writers of one preference file at once, as real processes on a fresh device: `defaults
// write|delete` and `settings set` take the Settings app's lock, so none loses another's
// change; and a change the file does not hold afterwards is reported as not made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"
#include "sim/device/child_process.h"
#include "tests/fixtures/required.h"
#include "tests/fixtures/xml_encodings.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tools::testing::readWhole;
using tools::testing::runTool;

constexpr const char* kSettingsFile =
    "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";
constexpr const char* kDomain = "com.kestrane.duskveilsettings";

// Every command of `commands` started at once, each waited for; their exit statuses.
std::vector<int> runAtOnce(const std::vector<std::vector<std::string>>& commands) {
    std::vector<sim::ChildProcess> running;
    sim::SpawnOptions quiet;
    quiet.standardOutput = sim::stream::Discard{};
    for (const std::vector<std::string>& arguments : commands) {
        std::vector<std::string> argv{"duskveil"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        running.push_back(
            testing_support::required(sim::ChildProcess::spawn(DUSKVEIL_TOOL_PATH, argv, quiet)));
    }
    std::vector<int> statuses;
    for (sim::ChildProcess& process : running) {
        std::optional<sim::ExitStatus> end = process.waitFor(std::chrono::seconds(60));
        statuses.push_back(end && end->signal == 0 ? end->code : -1);
    }
    return statuses;
}

TEST(PreferenceWriters, RacingWritersOfOneDomainLoseNothing) {
    sim::testing::TempRoot root;
    struct Round {
        const char* what;
        std::vector<std::vector<std::string>> commands;
        std::vector<std::pair<std::string, int>> held;  // key, integer value (1/0 for booleans)
    };
    Round writes{"20 defaults writes and a settings set", {}, {{"enabled", 1}}};
    for (int i = 0; i < 20; ++i) {
        const std::string key = "key" + std::to_string(i);
        writes.commands.push_back({"defaults", "write", kDomain, key, "-int", std::to_string(i)});
        writes.held.emplace_back(key, i);
    }
    writes.commands.push_back({"settings", "set", "enabled", "on"});
    Round deletes{"10 defaults deletes, 10 writes and a settings set", {}, {{"enabled", 0}}};
    for (int i = 0; i < 20; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (i % 2)
            deletes.commands.push_back({"defaults", "delete", kDomain, key});
        else
            deletes.commands.push_back({"defaults", "write", kDomain, key, "-int", "100"});
        if (i % 2 == 0) deletes.held.emplace_back(key, 100);
    }
    deletes.commands.push_back({"settings", "set", "enabled", "off"});
    for (const Round& round : {writes, deletes}) {
        for (int status : runAtOnce(round.commands)) EXPECT_EQ(status, 0) << round.what;
        objc::Ref<NSDictionary> file = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
        ASSERT_TRUE(file) << round.what;
        for (const auto& [key, value] : round.held) {
            auto* number = objc::cast<NSNumber>(file->objectForKey(key));
            ASSERT_TRUE(number) << round.what << ": lost " << key;
            EXPECT_EQ(number->integerValue(), value) << round.what << ": " << key;
        }
        if (&round == &deletes) {
            for (int i = 1; i < 20; i += 2)
                EXPECT_FALSE(file->objectForKey("key" + std::to_string(i)))
                    << "a deleted key came back: key" << i;
        }
    }
}

// A settings file the page reads but will not replace (an XML date's fraction, which writing
// back would drop): a switch set stores nothing, so the command says so and prints the value
// the file still holds.
TEST(PreferenceWriters, AChangeTheFileDoesNotHoldIsReportedAsNotMade) {
    sim::testing::TempRoot root;
    const fs::path file = root.host(kSettingsFile);
    const std::string held =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>enabled</key><true/><key>when</key><date>2001-01-01T00:00:00.5Z</date>"
        "</dict></plist>\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << held;
    tools::testing::ToolResult set = runTool({"settings", "set", "enabled", "off"});
    EXPECT_EQ(set.status, 1) << set.err;
    EXPECT_EQ(set.out, "enabled = on\n");
    // The page logs why it left the file; the command's own line says what was not made.
    EXPECT_THAT(set.err, HasSubstr("duskveil: the switch enabled was not changed to off: "
                                   "/User/Library/Preferences/com.kestrane.duskveilsettings.plist "
                                   "does not hold it"));
    EXPECT_EQ(readWhole(file), held);
}

// Settings files that this layer refuses for its own limits, or whose bytes are no text of the
// encoding they show (which another reader may still take): the page leaves each as it is and
// the set fails, saying why in one line.
TEST(PreferenceWriters, APropertyListPastTheLayersLimitsIsNeverReplaced) {
    sim::testing::TempRoot root;
    const fs::path file = root.host(kSettingsFile);
    const std::string body =
        "<plist version=\"1.0\"><dict><key>enabled</key><true/><key>Settings-com.apple.Maps"
        "</key><true/></dict></plist>\n";
    const std::string utf16 =
        fixtures::inUtf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body, false, true);
    std::string deep =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
        "<dict><key>enabled</key><true/><key>deep</key>";
    for (int i = 0; i < 600; ++i) deep += "<array>";
    for (int i = 0; i < 600; ++i) deep += "</array>";
    deep += "</dict></plist>\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"nested past the limit", deep},
        {"UTF-16 nested past the limit", fixtures::inUtf16(deep, true, true)},
        {"UTF-16 with a lone surrogate", utf16 + std::string("\x3D\xD8", 2)},
        {"UTF-16 of an odd length", utf16 + "\n"},
        {"UTF-32", std::string("\xFF\xFE\0\0", 4) + body},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        tools::testing::ToolResult set = runTool({"settings", "set", "enabled", "off"});
        EXPECT_EQ(set.status, 1) << c.what << ": " << set.out << set.err;
        EXPECT_EQ(readWhole(file), c.bytes) << c.what << " was replaced";
        const std::string logged = "cannot be read as it is";
        const std::size_t first = set.err.find(logged);
        EXPECT_NE(first, std::string::npos) << c.what << ": " << set.err;
        EXPECT_EQ(set.err.find(logged, first + 1), std::string::npos) << c.what << ": " << set.err;
    }
}

// A settings file in an encoding the platform's reader takes besides plain UTF-8 is read by the
// page as it is: a switch stores its change, every other value is kept, and the file is written
// back as the product writes every file, in UTF-8.
TEST(PreferenceWriters, AFileInAnotherEncodingIsReadAndWrittenBackAsTheProductWrites) {
    sim::testing::TempRoot root;
    const fs::path file = root.host(kSettingsFile);
    const std::string declared =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>enabled"
        "</key><true/><key>Settings-com.apple.Maps</key><true/><key>note</key><string>été 🌙"
        "</string></dict></plist>\n";
    for (const fixtures::EncodedXml& encoded : fixtures::inOtherEncodings(declared)) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << encoded.bytes;
        tools::testing::ToolResult set = runTool({"settings", "set", "enabled", "off"});
        EXPECT_EQ(set.status, 0) << encoded.encoding << ": " << set.err;
        EXPECT_EQ(set.out, "enabled = off\n") << encoded.encoding;
        objc::Ref<NSDictionary> held = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
        ASSERT_TRUE(held) << encoded.encoding;
        auto expected = NSMutableDictionary::dictionary();
        expected->setObject(NSNumber::numberWithBool(false), "enabled");
        expected->setObject(NSNumber::numberWithBool(true), "Settings-com.apple.Maps");
        expected->setObject(NSString::string("été 🌙"), "note");
        EXPECT_TRUE(objc::isEqual(held, expected))
            << encoded.encoding << ": " << objc::describe(held);
        EXPECT_EQ(readWhole(file), foundation::serializedPropertyList(held.get()))
            << encoded.encoding;
    }
}

// Integers written "+1" or in hexadecimal are exact values: a switch stores its change over them
// and the other values stay, written back as plain decimal.
TEST(PreferenceWriters, SignedAndHexadecimalIntegersAreExactValues) {
    sim::testing::TempRoot root;
    const fs::path file = root.host(kSettingsFile);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>enabled</key><integer>+1</integer><key>other</key><integer>0x10</integer>"
           "</dict></plist>\n";
    tools::testing::ToolResult set = runTool({"settings", "set", "enabled", "off"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "enabled = off\n");
    objc::Ref<NSDictionary> held = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    ASSERT_TRUE(held);
    auto* other = objc::cast<NSNumber>(held->objectForKey("other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->integerValue(), 16);
    EXPECT_NE(readWhole(file).find("<integer>16</integer>"), std::string::npos);
}

}  // namespace
