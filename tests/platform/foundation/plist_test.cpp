/*
 * Checks that settings dictionaries survive a trip through a file on disk, and that damaged,
 * hostile or oversized files are turned away without a crash. Most tests share a fixture that sets
 * up a temporary device root: code under test is given the device path, while the helpers touch
 * the same file through its host path. Raw bytes are planted or inspected on the host side, and
 * Python's plistlib serves as a second opinion on both formats. The last test stands apart and
 * needs no file, since it only runs a table of values through the boolean conversion.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "platform/foundation/BoolValue.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"
#include "tests/fixtures/python_program.h"
#include "tests/fixtures/temp_device_root.h"
#include "tests/platform/foundation/deep_plists.h"

namespace {

namespace fs = std::filesystem;
// A path as the device sees it. The reading and writing calls take this form, and the fixture maps
// it to a host path for direct access.
constexpr const char* kSettings =
    "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";

// The stream is a temporary, so it is flushed and closed when the statement ends and a read
// straight afterwards sees all the bytes. Opening it also empties an existing file, so nothing
// remains of an earlier case.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error, so callers that depend on the
// content check its first bytes.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a new dictionary at each call, so tests can compare what was read with a separate but
// equal one. The expected Python output further down depends on these exact values.
objc::Ref<NSMutableDictionary> everyKindOfValue() {
    auto inner = NSMutableDictionary::dictionary();
    inner->setObject(NSNumber::numberWithBool(false), "off");
    auto dict = NSMutableDictionary::dictionary();
    dict->setObject(NSNumber::numberWithBool(true), "enabled");
    dict->setObject(NSNumber::numberWithInteger(-42), "negative");
    dict->setObject(NSNumber::numberWithInteger(7), "seven");
    // One third has no exact decimal form, so a writer that rounds too early is caught by the
    // exact comparison after reading.
    dict->setObject(NSNumber::numberWithDouble(1.0 / 3), "third");
    dict->setObject(NSString::string("Nuit <&> \"été\" 🌙"), "text");
    dict->setObject(NSData::dataWithBytes({0, 1, 0xFE, 0xFF}), "bytes");
    // Seconds count from 2001-01-01 00:00:00 UTC, so 3600 is one o'clock that morning.
    dict->setObject(objc::make<NSDate>(3600.0), "date");
    dict->setObject(
        NSArray::arrayWithObjects({NSString::string("a"), NSNumber::numberWithInteger(2)}), "list");
    dict->setObject(inner, "inner");
    return dict;
}

// The order of the members matters: the host path is computed from the root, so the root has to be
// declared, and thus constructed, first.
class PropertyListFile : public testing::Test {
  protected:
    testing_support::TempDeviceRoot root{testing_support::kPreferencesFolder};
    fs::path file = root.host(kSettings);
};

TEST_F(PropertyListFile, WritesWhatItReadsBackEqual) {
    auto dict = everyKindOfValue();
    ASSERT_TRUE(dict->writeToFile(kSettings, true));
    auto read = NSDictionary::dictionaryWithContentsOfFile(kSettings);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqual(dict)) << objc::describe(read);
    // The kind is checked apart from equality, so a boolean that came back as the number 1 fails
    // here whatever isEqual makes of the two.
    EXPECT_EQ(objc::cast<NSNumber>(read->objectForKey("enabled"))->kind(), NSNumber::Kind::Boolean);
    EXPECT_EQ(objc::cast<NSNumber>(read->objectForKey("third"))->doubleValue(), 1.0 / 3)
        << "reals exact";
    EXPECT_FALSE(objc::cast<NSMutableDictionary>(read.get())) << "what is read is immutable";
    EXPECT_TRUE(NSMutableDictionary::dictionaryWithContentsOfFile(kSettings)->isEqual(dict));
}

TEST_F(PropertyListFile, AnIndependentReaderReadsWhatWeWrite) {
    ASSERT_TRUE(everyKindOfValue()->writeToFile(kSettings, true));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: 0 means the prefix is there, npos that it is not.
    EXPECT_EQ(readBytes(file).rfind("<?xml", 0), 0u) << "written as XML";
    // The helper puts the program between single quotes for the shell, so the Python code must use
    // double quotes only. The text is compared inside Python, with its non-ASCII letters as
    // escapes, so the result does not hinge on the encoding of the terminal.
    std::string seen = python(
        "import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\")); "
        "print(d[\"enabled\"] is True, d[\"negative\"], d[\"seven\"], repr(d[\"third\"]), "
        "d[\"text\"] == "
        "\"Nuit <&> \\\"\\u00e9t\\u00e9\\\" \\U0001F319\", d[\"bytes\"].hex(), "
        "d[\"date\"].isoformat(), d[\"list\"], "
        "d[\"inner\"])",
        file);
    EXPECT_EQ(seen,
              "True -42 7 0.3333333333333333 True 0001feff 2001-01-01T01:00:00 ['a', 2] {'off': "
              "False}\n");
}

TEST_F(PropertyListFile, ReadsBinaryListsFromAnIndependentWriter) {
    python(
        "import plistlib,sys; plistlib.dump({\"enabled\": True, \"n\": 1, \"z\": 0, \"s\": \"x\", "
        "\"l\": [1.5, {\"k\": b\"\\x01\"}]}, open(sys.argv[1],\"wb\"), fmt=plistlib.FMT_BINARY)",
        file);
    // Stops the test if Python did not run or wrote another format. With no file the bytes are
    // empty, and the prefix is not found.
    ASSERT_EQ(readBytes(file).rfind("bplist00", 0), 0u);
    auto read = NSDictionary::dictionaryWithContentsOfFile(kSettings);
    ASSERT_TRUE(read);
    auto* list = objc::cast<NSArray>(read->objectForKey("l"));
    ASSERT_TRUE(list && list->count() == 2);
    EXPECT_EQ(objc::cast<NSNumber>(list->objectAtIndex(0))->doubleValue(), 1.5);
    auto* inner = objc::cast<NSDictionary>(list->objectAtIndex(1));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(objc::isEqual(inner->objectForKey("k"), NSData::dataWithBytes({1})));
    EXPECT_TRUE(objc::isEqual(read->objectForKey("s"), NSString::string("x")));
    EXPECT_TRUE(foundation::boolValue(read->objectForKey("enabled")));
    EXPECT_TRUE(foundation::boolValue(read->objectForKey("n"))) << "a boolean stored as 1";
    EXPECT_FALSE(foundation::boolValue(read->objectForKey("z"))) << "a boolean stored as 0";
}

TEST_F(PropertyListFile, AnswersNoneForEverythingThatIsNotAWholeDictionary) {
    ASSERT_TRUE(everyKindOfValue()->writeToFile(kSettings, true));
    const std::string good = readBytes(file);
    // Overwrites the same file, so the XML bytes had to be saved before this step.
    python(
        "import plistlib,sys; plistlib.dump({\"a\": [1,2,3], \"b\": \"text\"}, "
        "open(sys.argv[1],\"wb\"), "
        "fmt=plistlib.FMT_BINARY)",
        file);
    const std::string goodBinary = readBytes(file);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Strings with NUL bytes are given explicit lengths, as a plain literal would stop at the
    // first NUL. The marker \x54 is kept apart from the "a" after it because "a" is a hexadecimal
    // digit and would be taken into the escape.
    const Case cases[] = {
        {"empty", ""},
        {"truncated XML", good.substr(0, good.size() / 2)},
        {"truncated binary", goodBinary.substr(0, goodBinary.size() - 5)},
        {"binary with its trailer cut", goodBinary.substr(0, goodBinary.size() - 32)},
        {"garbage", std::string("\x13\x37\xde\xad\xbe\xef\x00\xff garbage", 16)},
        {"binary magic then garbage", "bplist00" + std::string(64, '\xff')},
        {"an array at the top", "<plist><array><true/></array></plist>"},
        {"a string at the top", "<plist><string>x</string></plist>"},
        {"a string that is not UTF-8",
         "<plist><dict><key>k</key><string>\xc3\x28\xff</string></dict></plist>"},
        {"a key that is not UTF-8", "<plist><dict><key>\xed\xa0\x80</key><true/></dict></plist>"},
        {"binary nested 120,000 deep", deepBinaryPlist(120'000)},
        {"binary nested one level too deep",
         deepBinaryPlist(foundation::kMaxPropertyListDepth + 1)},
        {"binary with a cycle", cyclicBinaryPlist()},
        // Found by fuzzing the reader: such a string is taken from the bytes, not from libplist,
        // which cuts it at U+0000 before the bytes that are not UTF-8.
        {"a binary ASCII string holding U+0000 and bytes that are not UTF-8",
         detail_plists::binaryPlist({{"\xD1", {1, 2}},
                                     {"\x51k", {}},
                                     {std::string("\x54"
                                                  "a\0\xff\xff",
                                                  5),
                                      {}}})},
        {"XML nested 200,000 deep", deepXmlPlist(200'000, true)},
        {"XML nested 140,000 deep, unclosed, within the size cap", deepXmlPlist(140'000, false)},
        {"XML nested 60,000 deep, closed, within the size cap", deepXmlPlist(60'000, true)},
    };
    for (const auto& c : cases) {
        writeBytes(file, c.bytes);
        EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(kSettings)) << c.what;
    }
}

// Found by fuzzing the reader: libplist 2.2 aborts the process (an assertion in
// plist_dict_next_item) when a binary dictionary's key holds a NUL character, so such a file
// must be refused before libplist parses it. Keys of either string form without one still read.
TEST_F(PropertyListFile, RefusesBinaryDictionaryKeysHoldingNulWithoutAborting) {
    using detail_plists::binaryPlist;
    // The low half of the first byte is the length in characters: \x53 is followed by three ASCII
    // bytes, four in all, and \x62 by two UTF-16 units of two bytes, five in all.
    const std::string keyOf[] = {
        std::string("\x53"
                    "a\0b",
                    4),                          // ASCII "a\0b"
        std::string("\x62\x00\x41\x00\x00", 5),  // UTF-16 "A\0"
        std::string("\x51\0", 2),                // ASCII "\0"
    };
    for (const std::string& key : keyOf) {
        // Object 0 is a dictionary with one pair: object 1 is its key and object 2 its value, here
        // `true`.
        writeBytes(file, binaryPlist({{"\xD1", {1, 2}}, {key, {}}, {"\x09", {}}}));
        EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(kSettings)) << key.size();
        // The same string as a value is only a string.
        writeBytes(file, binaryPlist({{"\xD1", {1, 2}}, {"\x51k", {}}, {key, {}}}));
        EXPECT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kSettings)) << key.size();
    }
    // The key is "Aé" in UTF-16. Its units 0x0041 and 0x00E9 each have a zero high byte but
    // neither is a NUL character, so a check that looked at single bytes would wrongly refuse it.
    writeBytes(file,
               binaryPlist(
                   {{"\xD1", {1, 2}}, {std::string("\x62\x00\x41\x00\xe9", 5), {}}, {"\x09", {}}}));
    auto read = NSDictionary::dictionaryWithContentsOfFile(kSettings);
    ASSERT_TRUE(read);
    EXPECT_TRUE(foundation::boolValue(read->objectForKey("A\xc3\xa9")));
}

// Found by fuzzing the reader: a binary date far out of range came back from libplist as parts
// whose sum leaves the 32-bit seconds that libplist keeps, so the value read could never be
// written back (the panel's next change would fail for good). Such a file is refused whole;
// dates within the range still read and write back.
TEST_F(PropertyListFile, ReadsOnlyDatesThatCanBeWrittenBack) {
    using detail_plists::binaryPlist;
    // Needs exactly eight readable bytes. The length is passed on because most of these doubles
    // contain zero bytes, which would otherwise end the string early.
    auto withDate = [](const char* bigEndianDouble) {
        return binaryPlist({{"\xD1", {1, 2}},
                            {"\x51k", {}},
                            {std::string("\x33") + std::string(bigEndianDouble, 8), {}}});
    };
    // NaN makes every ordered comparison false, so a range check that only asks "too small or too
    // large?" would let it through.
    for (const char* outOfRange : {"\x7e\x37\xe4\x3c\x88\x00\x75\x9c",     // 1e300
                                   "\x7f\xf8\x00\x00\x00\x00\x00\x00",     // NaN
                                   "\x7f\xf0\x00\x00\x00\x00\x00\x00",     // infinity
                                   "\xff\xf0\x00\x00\x00\x00\x00\x00"}) {  // -infinity
        writeBytes(file, withDate(outOfRange));
        EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(kSettings));
    }
    // This is 2^30 + 0.25: below 2^31, so the seconds fit in 32 signed bits, with a fraction to
    // carry as well.
    writeBytes(file, withDate("\x41\xd0\x00\x00\x00\x10\x00\x00"));  // 1073741824.25
    auto read = NSDictionary::dictionaryWithContentsOfFile(kSettings);
    ASSERT_TRUE(read);
    auto* date = objc::cast<NSDate>(read->objectForKey("k"));
    ASSERT_TRUE(date);
    EXPECT_NEAR(date->timeIntervalSinceReferenceDate(), 1073741824.25, 1e-6);
    // Reading alone is not enough: the value must also be accepted by the writer.
    EXPECT_TRUE(read->writeToFile(kSettings, true));
}

// The other side of the boundary from the "one level too deep" case, which adds one to the same
// constant.
TEST_F(PropertyListFile, ReadsDocumentsNestedUpToTheLimit) {
    writeBytes(file, deepBinaryPlist(foundation::kMaxPropertyListDepth));
    EXPECT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kSettings));
}

TEST_F(PropertyListFile, AnswersNoneForMissingHugeAndUnreadableFiles) {
    EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(kSettings)) << "missing";
    EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile("/var/mobile/../../etc/passwd"))
        << "outside the root";
    // The folder takes the very path of the settings file, and must be removed again before a file
    // can be written there.
    fs::create_directory(file);
    EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(kSettings)) << "a folder";
    fs::remove(file);
    ASSERT_TRUE(everyKindOfValue()->writeToFile(kSettings, true));
    fs::resize_file(file, 64u << 20);  // a valid start, then 64 MiB of zeros
    EXPECT_FALSE(NSDictionary::dictionaryWithContentsOfFile(kSettings)) << "64 MiB";
}

TEST_F(PropertyListFile, AFailedWriteAnswersFalseAndLeavesTheFileAlone) {
    ASSERT_TRUE(everyKindOfValue()->writeToFile(kSettings, true));
    const std::string before = readBytes(file);
    auto bad = NSMutableDictionary::dictionary();
    // A bare object has no property-list form, so the whole write must fail, not just this entry.
    bad->setObject(objc::make<NSObject>(), "not a property-list value");
    EXPECT_FALSE(bad->writeToFile(kSettings, true));
    EXPECT_EQ(readBytes(file), before);
    EXPECT_FALSE(everyKindOfValue()->writeToFile("/var/mobile/Library/NoSuchFolder/x.plist", true));
    EXPECT_FALSE(everyKindOfValue()->writeToFile("/../escape.plist", true));
    // The settings file should be the folder's sole entry; a temporary file left beside it by a
    // failed write would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file left";
}

TEST_F(PropertyListFile, AWriteReplacesTheWholeFile) {
    ASSERT_TRUE(everyKindOfValue()->writeToFile(kSettings, true));
    // Much shorter than the file it replaces, so any leftover tail of the old content would spoil
    // the read.
    auto small = NSMutableDictionary::dictionary();
    small->setObject(NSNumber::numberWithBool(false), "enabled");
    ASSERT_TRUE(small->writeToFile(kSettings, true));
    EXPECT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kSettings)->isEqual(small));
    // Other users must still be able to read the file after it has been replaced.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);
    // The one write here that passes false; the content read back must be just as complete.
    ASSERT_TRUE(everyKindOfValue()->writeToFile(kSettings, false));
    EXPECT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kSettings)->isEqual(everyKindOfValue()));
}

TEST(BoolValue, FollowsTheDeviceRules) {
    struct Case {
        objc::Ref<objc::Object> value;
        bool want;
    };
    // Numbers are true when not zero, so 0.25 counts even though it would truncate to 0. For text,
    // "  \t+007" passes over blanks, one sign and the zeros and reaches 7, so it is true; "000"
    // never reaches another digit, and "+-1" meets a second sign, so both are false. Data and
    // arrays are false whatever they hold.
    const Case cases[] = {
        {nullptr, false},
        {NSNumber::numberWithBool(true), true},
        {NSNumber::numberWithBool(false), false},
        {NSNumber::numberWithInteger(1), true},
        {NSNumber::numberWithInteger(0), false},
        {NSNumber::numberWithInteger(-3), true},
        {NSNumber::numberWithDouble(0.25), true},
        {NSNumber::numberWithDouble(0.0), false},
        {NSString::string("YES"), true},
        {NSString::string("true"), true},
        {NSString::string("  \t+007"), true},
        {NSString::string("-1"), true},
        {NSString::string("1"), true},
        {NSString::string("NO"), false},
        {NSString::string("000"), false},
        {NSString::string(""), false},
        {NSString::string("x1"), false},
        {NSString::string("+-1"), false},
        {NSData::dataWithBytes({1}), false},
        {NSArray::arrayWithObject(NSNumber::numberWithBool(true)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foundation::boolValue(c.value), c.want) << objc::describe(c.value);
}

}  // namespace
