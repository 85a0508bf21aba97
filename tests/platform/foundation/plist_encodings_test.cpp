// XML property lists in the encodings the platform's reader takes besides plain UTF-8 (a
// UTF-8 byte-order mark, UTF-16 of either order with or without a mark) read as the same values;
// bytes that show another encoding but are not text in it stay refused, and are marked as
// nothing a writer may replace.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"
#include "tests/fixtures/xml_encodings.h"

namespace {

using fixtures::inOtherEncodings;
using fixtures::inUtf16;

// Builds the sample that the round trip compares. Its values are chosen to survive XML unchanged,
// so any difference comes from the encoding.
objc::Ref<NSDictionary> everyKindOfValue() {
    auto inner = NSMutableDictionary::dictionary();
    inner->setObject(NSNumber::numberWithBool(false), "off");
    auto dict = NSMutableDictionary::dictionary();
    dict->setObject(NSNumber::numberWithBool(true), "enabled");
    // A negative integer, so the sign has to survive as well.
    dict->setObject(NSNumber::numberWithInteger(-42), "negative");
    // 0.25 is a power of two, so it has an exact binary form and an exact short decimal one.
    dict->setObject(NSNumber::numberWithDouble(0.25), "quarter");
    // Two-byte, three-byte and four-byte UTF-8 (a surrogate pair in UTF-16), in a key too.
    dict->setObject(NSString::string("Nuit <&> \"été\" € 🌙"), "text");
    dict->setObject(NSString::string("clé"), "Schlüssel 🗝");
    // Holds a zero byte and bytes that are not valid UTF-8, which must come back unchanged.
    dict->setObject(NSData::dataWithBytes({0, 1, 0xFE, 0xFF}), "bytes");
    // A whole number of seconds, since reading a date drops the fraction, as the next test shows.
    dict->setObject(objc::make<NSDate>(3600.0), "date");
    dict->setObject(
        NSArray::arrayWithObjects({NSString::string("a"), NSNumber::numberWithInteger(2)}), "list");
    dict->setObject(inner, "inner");
    return dict;
}

// One XML text is re-encoded in several ways, and each copy must read back equal to the source
// dictionary and be reported as exact.
TEST(PropertyListEncodings, EveryEncodingThePlatformReadsGivesTheSameValuesExactly) {
    const auto dict = everyKindOfValue();
    const std::string xml = foundation::xmlPropertyList(dict.get());
    ASSERT_EQ(xml.rfind("<?xml", 0), 0u);
    for (const fixtures::EncodedXml& encoded : inOtherEncodings(xml)) {
        // Guards the test itself: an encoding that returned the input unchanged would prove
        // nothing.
        ASSERT_NE(encoded.bytes, xml);
        foundation::PropertyListContent read =
            foundation::propertyListContentFromBytes(encoded.bytes);
        ASSERT_TRUE(read.value) << encoded.encoding;
        EXPECT_TRUE(objc::isEqual(read.value, dict))
            << encoded.encoding << ": " << objc::describe(read.value);
        EXPECT_TRUE(read.everyValueExact) << encoded.encoding;
    }
}

// What the check of integers and dates says of a document holds whatever its encoding.
TEST(PropertyListEncodings, IntegersWithASignOrInHexadecimalAreExactInEveryEncoding) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>plus</key><integer>+1</integer><key>hex</key><integer>0x10</integer>"
        "<key>negativeHex</key><integer>-0X1f</integer></dict></plist>\n";
    // The half second cannot be kept, so this document must still read but report that not every
    // value is exact.
    const std::string fraction =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>when</key><date>2001-01-01T00:00:00.5Z</date></dict></plist>\n";
    for (const fixtures::EncodedXml& encoded : inOtherEncodings(xml)) {
        foundation::PropertyListContent read =
            foundation::propertyListContentFromBytes(encoded.bytes);
        auto* dict = objc::cast<NSDictionary>(read.value.get());
        ASSERT_TRUE(dict) << encoded.encoding;
        EXPECT_TRUE(read.everyValueExact) << encoded.encoding;
        // The sign applies to hexadecimal too: -0X1f is -(16 + 15) = -31, and the prefix may be in
        // either case.
        const std::pair<const char*, std::int64_t> expected[] = {
            {"plus", 1}, {"hex", 16}, {"negativeHex", -31}};
        for (const auto& [key, value] : expected) {
            auto* number = objc::cast<NSNumber>(dict->objectForKey(key));
            ASSERT_TRUE(number) << encoded.encoding << " " << key;
            // A value read as a real could still give the right integerValue(), so the kind is
            // checked separately.
            EXPECT_EQ(number->kind(), NSNumber::Kind::Integer);
            EXPECT_EQ(number->integerValue(), value) << encoded.encoding << " " << key;
        }
    }
    for (const fixtures::EncodedXml& encoded : inOtherEncodings(fraction)) {
        foundation::PropertyListContent read =
            foundation::propertyListContentFromBytes(encoded.bytes);
        ASSERT_TRUE(read.value) << encoded.encoding;
        EXPECT_FALSE(read.everyValueExact) << encoded.encoding << ": the fraction is dropped";
    }
}

// Each row must give no value. The flag then separates documents that must not be overwritten from
// bytes that are simply not a property list, and the last lines read a valid surrogate pair made
// by the same helper.
TEST(PropertyListEncodings, BytesThatAreNoTextOfTheirEncodingAreRefusedAndKept) {
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist version=\"1.0\"><dict><key>a</key>"
        "<string>x</string></dict></plist>";
    // 600 nested arrays, all of them closed, so the depth is the only reason left to refuse this
    // text.
    std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist version=\"1.0\">";
    for (int i = 0; i < 600; ++i) deep += "<array>";
    for (int i = 0; i < 600; ++i) deep += "</array>";
    deep += "</plist>";
    // Little-endian code units D83D and DE19. The lengths are explicit because these are raw
    // bytes, not text.
    const std::string highSurrogateLE("\x3D\xD8", 2), lowSurrogateLE("\x19\xDE", 2);
    auto withUnits = [&](const std::string& units) {
        // In place of the string's one character.
        std::string bytes = inUtf16(body, false, true);
        // Encoded without a byte-order mark, unlike the document, because a mark would keep this
        // pattern from matching in the middle of the bytes.
        const std::string value = inUtf16("<string>x", false, false);
        // The pattern is 9 characters, 18 bytes, so the "x" starts 16 bytes after the match. Its 2
        // bytes give way to units, which may be 2 bytes long or, for a pair, 4.
        return bytes.replace(bytes.find(value) + value.size() - 2, 2, units);
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool kept;  // a property list this layer refuses, never to be replaced
    };
    // In the last row the XML declaration takes 39 characters, so a cut at 55 falls inside the
    // opening plist tag.
    const Case cases[] = {
        {"an odd number of UTF-16 bytes", inUtf16(body, false, true) + std::string(1, '\n'), true},
        {"a lone high surrogate", withUnits(highSurrogateLE), true},
        {"a lone low surrogate", withUnits(lowSurrogateLE), true},
        {"a high surrogate at the very end", inUtf16(body, false, true) + highSurrogateLE, true},
        {"a UTF-32 little-endian mark", std::string("\xFF\xFE\0\0", 4) + body, true},
        {"zero bytes of no UTF-16 declaration", std::string("\0\0\0<", 4) + body, true},
        {"UTF-16 nested past the limit", inUtf16(deep, true, false), true},
        {"UTF-16 text that is no property list",
         inUtf16("<?xml version=\"1.0\"?><html></html>", false, true), false},
        {"a mark and nothing else", "\xEF\xBB\xBF", false},
        {"UTF-16 cut inside its markup", inUtf16(body.substr(0, 55), true, true), false},
    };
    for (const Case& c : cases) {
        foundation::PropertyListContent read = foundation::propertyListContentFromBytes(c.bytes);
        EXPECT_FALSE(read.value) << c.what;
        // refusedByLimits covers more than size or depth: a lone surrogate or an odd byte count
        // sets it as well.
        EXPECT_EQ(read.refusedByLimits, c.kept) << c.what;
    }
    // The well-formed neighbours of the rows above do read.
    foundation::PropertyListContent pair =
        foundation::propertyListContentFromBytes(withUnits(highSurrogateLE + lowSurrogateLE));
    auto* dict = objc::cast<NSDictionary>(pair.value.get());
    ASSERT_TRUE(dict);
    auto* text = objc::cast<NSString>(dict->objectForKey("a"));
    ASSERT_TRUE(text);
    // The two units that are refused alone combine to 0x10000 + (0x3D << 10) + 0x219 = U+1F619.
    EXPECT_EQ(text->utf8(), "😙");
}

}  // namespace
