/*
 * Checks NSScanner's hexadecimal scanning through a table of single scans, then a run of scans on
 * one scanner, and last the limits of the scan location. Locations count UTF-16 code units, not
 * bytes or characters.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSScanner.h"

namespace {

// Stored in the output before each scan, so that a failed scan can be seen to leave it alone. No
// successful row expects this value.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

struct HexCase {
    const char* text;
    NSUInteger start;
    bool found;
    std::uint32_t value;  // kUntouched when nothing is found
    // On failure this equals start, even when white space was passed over. On success it lies
    // after the last digit, including digits that overflow: "100000000" gives 0xFFFFFFFF and stops
    // at 9.
    NSUInteger locationAfter;
};

// In the emoji rows, start 2 follows the surrogate pair and reads 12, while start 1 falls between
// its halves and finds nothing.
const HexCase kHexCases[] = {
    {"FF8000", 0, true, 0xFF8000, 6},
    {"#FF8000", 1, true, 0xFF8000, 7},
    {"ff80zz", 0, true, 0xFF80, 4},
    {" \t\r\n1a", 0, true, 0x1A, 6},
    {"\u00A0\u30007", 0, true, 7, 3},  // no-break and ideographic spaces are white space too
    {"0x1F", 0, true, 0x1F, 4},
    {"0X1f", 0, true, 0x1F, 4},
    {"  0xABC def", 0, true, 0xABC, 7},
    {"0xg", 0, true, 0, 1},  // no digit after the prefix: the 0 is the number
    {"0x", 0, true, 0, 1},
    {"FFFFFFFF", 0, true, 0xFFFFFFFF, 8},
    {"100000000", 0, true, 0xFFFFFFFF, 9},
    {"123456789ABCDEF0123", 0, true, 0xFFFFFFFF, 19},
    {"0000000000000000000F", 0, true, 0xF, 20},  // leading zeros are worth nothing
    {"\u00e912", 1, true, 0x12, 3},              // é is one code unit
    {"\U0001F600"
     "12",
     2, true, 0x12, 4},  // 😀 is two
    {"\U0001F600"
     "12",
     1, false, kUntouched, 1},
    {"xyz", 0, false, kUntouched, 0},
    {"   ", 0, false, kUntouched, 0},
    {" x1", 0, false, kUntouched, 0},
    {"", 0, false, kUntouched, 0},
    {"#", 1, false, kUntouched, 1},
    {"-1", 0, false, kUntouched, 0},
};

TEST(NSScanner, ScanHexIntReadsOneNumber) {
    for (const HexCase& c : kHexCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" from " << c.start);
        auto scanner = NSScanner::scannerWithString(NSString::string(c.text));
        scanner->setScanLocation(c.start);
        std::uint32_t value = kUntouched;
        EXPECT_EQ(scanner->scanHexInt(&value), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(scanner->scanLocation(), c.locationAfter);
    }
}

TEST(NSScanner, SuccessiveScansContinueWhereTheLastStopped) {
    auto scanner = NSScanner::scannerWithString(NSString::string("a1 b2\n c3 "));
    std::uint32_t values[3] = {};
    // White space before a number is skipped, so the scans stop at 2, 5 and 9 of 10 units.
    for (std::uint32_t& value : values) ASSERT_TRUE(scanner->scanHexInt(&value));
    EXPECT_EQ(values[0], 0xA1u);
    EXPECT_EQ(values[1], 0xB2u);
    EXPECT_EQ(values[2], 0xC3u);
    EXPECT_TRUE(scanner->isAtEnd()) << "only white space is left";
    // isAtEnd() is true at 9, with one space still unread.
    EXPECT_FALSE(scanner->scanHexInt(nullptr));
}

TEST(NSScanner, ResultMayBeNone) {
    auto scanner = NSScanner::scannerWithString(NSString::string("beef!"));
    EXPECT_TRUE(scanner->scanHexInt(nullptr));
    EXPECT_EQ(scanner->scanLocation(), 4u);
    EXPECT_FALSE(scanner->isAtEnd());
}

TEST(NSScanner, LocationPastTheEndRaisesRangeException) {
    // One character but two code units, so 2 is the end and 3 is the first location out of range.
    auto scanner = NSScanner::scannerWithString(NSString::string("\U0001F600"));
    EXPECT_NO_THROW(scanner->setScanLocation(2)) << "the end itself is a position";
    try {
        scanner->setScanLocation(3);
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), foundation::NSRangeException);
        EXPECT_FALSE(e.reason().empty());
    }
    // The rejected call left the earlier location in place.
    EXPECT_EQ(scanner->scanLocation(), 2u);
    // A null string scans as an empty one, so even 1 is past its end.
    EXPECT_THROW(NSScanner::scannerWithString(nullptr)->setScanLocation(1), NSException);
}

}  // namespace
