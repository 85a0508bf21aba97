/*
 * Checks the printf-like formatter against exact strings, and the log function that formats its
 * line in the same style. Objects, plain values, malformed formats and long results each have
 * their own cases. The logging tests then follow a formatted line to the captures alive at that
 * moment and to stderr.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Format.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

using foundation::format;

TEST(Format, ObjectsPrintTheirDescriptionAndNonePrintsNull) {
    auto name = NSString::string("night");
    auto number = NSNumber::numberWithDouble(0.5);
    const objc::Object* none = nullptr;
    EXPECT_EQ(format("/User/Library/Preferences/%@.plist", name),
              "/User/Library/Preferences/night.plist");
    // The same conversion has to accept a raw pointer, an owning reference and a null pointer.
    EXPECT_EQ(format("%@|%@|%@", name.get(), number, none), "night|0.5|(null)");
    EXPECT_EQ(format("-----------------Exception:%@", NSString::string("bad range")),
              "-----------------Exception:bad range");
}

TEST(Format, PlainConversionsFollowPrintf) {
    struct Case {
        std::string got, want;
    };
    // Each entry is formatted while the table is built. The value -1 shows the argument width:
    // eight hex digits for an int, sixteen for a long.
    const Case cases[] = {
        {format("%d %i %u", -7, 42, 3u), "-7 42 3"},
        {format("%x %X", 255, 255), "ff FF"},
        {format("#%02X%02X%02X", 1, 171, 255), "#01ABFF"},
        {format("%02lX", 10ul), "0A"},
        {format("%x", -1), "ffffffff"},
        {format("%lx", -1L), "ffffffffffffffff"},
        {format("%f", 0.25), "0.250000"},
        {format("%.2f|%5.1f", 3.14159, 2.0), "3.14|  2.0"},
        {format("%s and %s", "text", std::string("more")), "text and more"},
        {format("100%% sure"), "100% sure"},
        {format("%ld %lld %zu", 5L, -6LL, std::size_t{7}), "5 -6 7"},
        {format("%c", 'A'), "A"},
        {format("%-4d|", 9), "9   |"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, TheLightImageLineFormatsAsTheUtilitiesWriteIt) {
    auto pixel = NSString::string("(3,4)");
    EXPECT_EQ(format("%@ red: %f green: %f, blue:%f alpha: %f HEX:%@", pixel, 1.0, 0.5, 0.0, 1.0,
                     NSString::string("#FF8000")),
              "(3,4) red: 1.000000 green: 0.500000, blue:0.000000 alpha: 1.000000 HEX:#FF8000");
}

TEST(Format, MissingArgumentsAndStrayPercentSignsDoNotCrash) {
    // A conversion with no argument left prints nothing, so only the literal text between the two
    // remains.
    EXPECT_EQ(format("%@ and %d"), " and ");
    EXPECT_EQ(format("ends with %"), "ends with %");
    EXPECT_EQ(format("%k stays"), "%k stays");
    EXPECT_EQ(format("%d", 1, 2, 3), "1") << "extra arguments are ignored";
}

TEST(Format, LongOutputIsNotTruncated) {
    std::string long_text(1000, 'x');
    EXPECT_EQ(format("[%s]", long_text), "[" + long_text + "]");
    // The width alone forces the length here: 299 spaces and one digit.
    EXPECT_EQ(format("%300d", 1).size(), 300u);
}

TEST(StringWithFormat, AnswersANewString) {
    auto text =
        NSString::stringWithFormat("/User/Library/Preferences/%@.plist", NSString::string("com.x"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->utf8(), "/User/Library/Preferences/com.x.plist");
}

TEST(NSLogCapture, CapturesEachLineWhileAlive) {
    // Logged while no capture exists, so it must not turn up in the lists compared below.
    NSLog("before any capture");
    std::vector<std::string> seen;
    {
        foundation::LogCapture outer;
        {
            foundation::LogCapture inner;
            NSLog("%@ red: %f", NSString::string("p"), 1.0);
            // Copied out now because the inner capture is gone by the time the lines are compared.
            seen = inner.lines();
        }
        NSLog("second %d", 2);
        // A nested capture does not take lines away from the outer one, which holds both in order.
        EXPECT_EQ(outer.lines(), (std::vector<std::string>{"p red: 1.000000", "second 2"}));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"p red: 1.000000"}));
}

TEST(NSLogCapture, WritesTheLineToStderr) {
    // Capturing has to start before the log call; the expected text also shows that the line ends
    // in a newline.
    testing::internal::CaptureStderr();
    NSLog("to stderr %d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr 5\n");
}

}  // namespace
