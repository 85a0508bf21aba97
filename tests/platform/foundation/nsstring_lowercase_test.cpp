#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/foundation/NSString.h"
#include "support/utf8.h"

namespace {

using support::appendUtf8;

std::string lowered(const std::string& text) {
    return NSString::string(text)->lowercaseString()->utf8();
}

TEST(Lowercase, FollowsTheUnicodeDefaultMapping) {
    const std::pair<std::string, std::string> cases[] = {
        {"My Tweak", "my tweak"},
        {"\tMIXED case 42!", "\tmixed case 42!"},
        {"\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC3\x9E",
         "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xBE"},  // ÀÉÎÕÜÞ
        {"\xC5\xB8", "\xC3\xBF"},                              // Ÿ -> ÿ
        {"\xE1\xBA\x9E", "\xC3\x9F"},                          // ẞ -> ß
        {"\xC7\x85", "\xC7\x86"},                              // title-case ǅ -> ǆ
        {"I", "i"},                                            // not the Turkish dotless ı
        {"\xC4\xB0", "i\xCC\x87"},                             // İ -> i + combining dot above
        {"\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2 \xD0\x81",
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91"},  // ПРИВЕТ Ё
        {"\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3"},       // ΑΒΓ
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                       // Deseret, outside the BMP
        {"bad\xFFZ", "bad\xFFz"},                                       // a stray byte is kept
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(lowered(text), expected) << text;
}

TEST(Lowercase, CapitalSigmaTakesItsFinalFormAtTheEndOfAWord) {
    const std::string S = "\xCE\xA3", sigma = "\xCF\x83", finalSigma = "\xCF\x82";
    const std::string O = "\xCE\x9F", o = "\xCE\xBF";
    const std::pair<std::string, std::string> cases[] = {
        {O + S, o + finalSigma},                            // word end
        {O + S + " " + O, o + finalSigma + " " + o},        // before a space
        {O + S + O, o + sigma + o},                         // inside a word
        {S, sigma},                                         // no letter before it
        {" " + S + O, " " + sigma + o},                     // word start
        {O + S + ".", o + finalSigma + "."},                // before a full stop
        {O + S + "'" + O, o + sigma + "'" + o},             // an apostrophe inside a word
        {O + "\xCC\x81" + S, o + "\xCC\x81" + finalSigma},  // a combining accent before it
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(lowered(text), expected) << text;
}

TEST(Lowercase, IgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(lowered("\xD0\xAF"), "\xD1\x8F") << "Я lowers even in the C locale";
    std::setlocale(LC_ALL, saved.c_str());
}

// Python's str.lower is an independent implementation of the same mapping: every single
// character of the Latin, Greek, Cyrillic and full-width blocks must lower as it does there.
TEST(Lowercase, AgreesWithPythonOnLatinGreekAndCyrillic) {
    const char* script =
        "python3 -c \""
        "for lo, hi in ((0x20, 0x52F), (0x1E00, 0x1FFF), (0x2C60, 0x2C7F), (0xA640, 0xA69F),"
        " (0xA720, 0xA7FF), (0xFF00, 0xFF5F)):\n"
        "  for c in range(lo, hi + 1):\n"
        "    if 0xD800 <= c <= 0xDFFF: continue\n"
        "    print(c, ' '.join(str(ord(x)) for x in chr(c).lower()))\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(script, "r"), pclose);
    ASSERT_TRUE(pipe);
    char line[256];
    int compared = 0;
    while (std::fgets(line, sizeof line, pipe.get())) {
        char* rest = nullptr;
        const auto c = static_cast<char32_t>(std::strtoul(line, &rest, 10));
        std::u32string expected;
        for (char* end = nullptr;; rest = end) {
            const unsigned long value = std::strtoul(rest, &end, 10);
            if (end == rest) break;
            expected += static_cast<char32_t>(value);
        }
        std::string text, want;
        appendUtf8(text, c);
        for (char32_t e : expected) appendUtf8(want, e);
        EXPECT_EQ(lowered(text), want) << "U+" << std::hex << static_cast<unsigned>(c);
        ++compared;
    }
    EXPECT_EQ(compared, 2256) << "python3 printed the blocks";
}

}  // namespace
