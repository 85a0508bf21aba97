/*
 * Checks which characters a URL query may hold unescaped, first in the set itself and then through
 * NSString's percent-encoding, which escapes the remaining characters byte by byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSString.h"

namespace {

// Meant for a whole query: "&" and "=" stay as they are, so a value containing them would not be
// kept apart from its neighbours.
std::string queryEncoded(std::string_view text) {
    return NSString::string(text)
        ->stringByAddingPercentEncodingWithAllowedCharacters(
            NSCharacterSet::URLQueryAllowedCharacterSet())
        ->utf8();
}

TEST(URLQueryAllowedCharacterSet, HoldsExactlyTheQueryCharactersOfRfc3986) {
    const std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        "-._~!$&'()*+,;=:@/?";
    const NSCharacterSet& set = NSCharacterSet::URLQueryAllowedCharacterSet();
    // Runs beyond ASCII to U+010F to show that no character from U+0080 up is a member.
    for (char32_t c = 0; c < 0x110; ++c) {
        const bool listed =
            c < 0x80 && allowed.find(static_cast<char>(c)) != std::string_view::npos;
        EXPECT_EQ(set.characterIsMember(c), listed) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(PercentEncoding, EscapesUtf8BytesInUpperCaseHex) {
    // "%" is itself escaped, so "100%" becomes "100%25" and text that is already encoded would be
    // encoded twice.
    const std::pair<std::string, std::string> cases[] = {
        {"mailto:support@example.com?subject=Duskveil Support&body=",
         "mailto:support@example.com?subject=Duskveil%20Support&body="},
        {"100%", "100%25"},
        {"a#b[c]d", "a%23b%5Bc%5Dd"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"tab\tnewline\n", "tab%09newline%0A"},
        {"caf\xC3\xA9", "caf%C3%A9"},          // two-byte character
        {"\xE2\x82\xAC", "%E2%82%AC"},         // euro sign, three bytes
        {"\xF0\x9F\x8C\x99", "%F0%9F%8C%99"},  // crescent moon, four bytes
        {"bad\xFFte", "bad%FFte"},             // a stray byte on its own
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(queryEncoded(text), encoded) << text;
}

}  // namespace
