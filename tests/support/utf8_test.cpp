/*
 * Tests validation, decoding, encoding and UTF-16 conversion of UTF-8. One table of byte strings,
 * each marked well formed or not, drives both the validator and a walk with the decoder, so the
 * two cannot disagree on a row unnoticed. Encoding is checked by decoding what it wrote, and the
 * UTF-16 conversion has a small table of its own.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* what;
    std::string text;
    bool valid;
};

// Two literals need care in C++: the explicit length 3 keeps the bytes after the zero, and "\xC3"
// stands apart from "A" because a hex escape swallows the hex digits that follow it.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", true},
    {"ASCII with a zero byte", std::string("a\0b", 3), true},
    {"two bytes (é)", "\xC3\xA9", true},
    {"three bytes (€)", "\xE2\x82\xAC", true},
    {"four bytes (U+1F600)", "\xF0\x9F\x98\x80", true},
    {"the last character, U+10FFFF", "\xF4\x8F\xBF\xBF", true},
    {"the last before the surrogates, U+D7FF", "\xED\x9F\xBF", true},
    {"a continuation byte alone", "\x80", false},
    {"a lead byte at the end", "abc\xC3", false},
    {"a four-byte sequence cut short", "\xF0\x9F\x98", false},
    {"a lead byte followed by ASCII",
     "\xC3"
     "A",
     false},
    {"overlong '/' in two bytes", "\xC0\xAF", false},
    {"overlong U+0800 in four bytes", "\xF0\x80\xA0\x80", false},
    {"overlong NUL in three bytes", "\xE0\x80\x80", false},
    {"a surrogate, U+D800", "\xED\xA0\x80", false},
    {"the last surrogate, U+DFFF", "\xED\xBF\xBF", false},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    {"a five-byte lead", "\xF8\x88\x80\x80\x80", false},
    {"0xFF", "\xFF", false},
    {"valid text, then a bad byte", "na\xC3\xAFve \xFE", false},
};

TEST(Utf8, ValidationAcceptsExactlyWellFormedText) {
    for (const Utf8Case& c : kUtf8Cases) {
        EXPECT_EQ(support::isValidUtf8(c.text), c.valid) << c.what;
    }
}

TEST(Utf8, DecodingAgreesWithValidationAndTakesABadByteAlone) {
    for (const Utf8Case& c : kUtf8Cases) {
        bool allValid = true;
        for (std::size_t at = 0; at < c.text.size();) {
            support::DecodedCharacter decoded = support::decodeUtf8(c.text, at);
            // A zero length would leave the position where it is and loop for ever, so this stops
            // the test instead of only recording a failure.
            ASSERT_GE(decoded.length, 1u) << c.what;
            // An invalid step hands back the raw byte and moves on by one. For 0xC3 0x41 the first
            // byte fails alone, then 0x41 decodes as A.
            if (!decoded.valid) {
                EXPECT_EQ(decoded.length, 1u) << c.what;
                EXPECT_EQ(decoded.character, static_cast<unsigned char>(c.text[at])) << c.what;
            }
            // One bad step marks the whole text invalid. The empty text takes no step and stays
            // valid, as its row expects.
            allValid = allValid && decoded.valid;
            at += decoded.length;
        }
        EXPECT_EQ(allValid, c.valid) << c.what;
    }
}

TEST(Utf8, EncodingRoundTripsThroughDecodingAtEveryLength) {
    const struct {
        char32_t character;
        std::size_t length;
    } cases[] = {{U'A', 1},  {0x7F, 1},   {0x80, 2},    {0x7FF, 2},
                 {0x800, 3}, {0xFFFD, 3}, {0x10000, 4}, {0x10FFFF, 4}};
    for (const auto& c : cases) {
        std::string text;
        support::appendUtf8(text, c.character);
        ASSERT_EQ(text.size(), c.length) << std::hex << static_cast<unsigned>(c.character);
        support::DecodedCharacter decoded = support::decodeUtf8(text, 0);
        EXPECT_TRUE(decoded.valid);
        EXPECT_EQ(decoded.character, c.character);
        EXPECT_EQ(decoded.length, c.length);
    }
}

// UTF-16 as the device counts positions: one unit below U+10000, a surrogate pair above, and a
// byte that starts no sequence as U+FFFD, one unit for one byte.
TEST(Utf8, Utf16UnitsPairAboveTheBasicPlaneAndReplaceBadBytes) {
    struct Case {
        std::string text;
        std::u16string units;
    };
    // In the last row 0xC3 ends the text without its continuation byte, so four bytes give four
    // units, two of them U+FFFD.
    const Case cases[] = {
        {"", u""},
        {"a\xC3\xA9", u"a\u00E9"},
        {"\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},
        {"x\xFFy\xC3", u"x\uFFFDy\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(support::utf16Of(c.text), c.units) << c.text;
}

}  // namespace
