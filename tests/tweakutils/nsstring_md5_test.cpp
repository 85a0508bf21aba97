#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures/rfc1321_suite.h"

#include "tweakutils/NSString+MD5.h"
#include "tweakutils/detail/DigestInBlocks.h"

namespace {

using namespace std::string_view_literals;
using NSStringMD5::MD5;

struct DigestCase {
    std::string_view text;
    std::string_view digest;
};

// Beyond the RFC 1321 suite, which the first test runs as it stands.
const DigestCase kCases[] = {
    // Other characters are digested as their UTF-8 bytes.
    {"\u00e9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
    {"\u65e5\u672c\u8a9e", "00110af8b4393ef3f72c50be5b332bec"},
    {"\U0001F600", "2a02eac39d716a70ecf37579185927b6"},
    {"Nacht \u00fcber der Stadt", "8afae0277818df474ec9a7fbbd27f2d8"},
    // U+0000 is a character like any other: the digest covers the whole text.
    {"a\0b"sv, "70350f6027bce3713f6b76473084309b"},
    {"\0"sv, "93b885adfe0da089cdf634904fd59f71"},
};

TEST(NSStringMD5, DigestOfTheWholeUTF8Text) {
    std::vector<DigestCase> cases;
    for (const auto& [text, digest] : testing_support::kRfc1321Suite)
        cases.push_back({text, digest});
    cases.insert(cases.end(), std::begin(kCases), std::end(kCases));
    for (const DigestCase& c : cases) {
        auto digest = MD5(NSString::string(c.text));
        ASSERT_TRUE(digest);
        EXPECT_EQ(digest->utf8(), c.digest) << c.text;
        EXPECT_EQ(digest->utf8().find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(NSStringMD5, EmbeddedZeroDoesNotEndTheText) {
    const auto withZero = MD5(NSString::string("a\0b"sv));
    EXPECT_NE(withZero->utf8(), MD5(NSString::string("a"))->utf8());
    EXPECT_NE(withZero->utf8(), MD5(NSString::string("a\0c"sv))->utf8());
}

TEST(NSStringMD5, NoneAnswersNone) {
    EXPECT_EQ(MD5(nullptr), nullptr);
}

}  // namespace

// A text longer than CC_MD5 can count in one call is fed in blocks; the same happens to short
// texts with short blocks, so each block boundary (inside a 64-byte MD5 block, on one, in
// the padding) is seen without gigabytes of input.
TEST(NSStringMD5, BlocksOfAnySizeGiveTheDigestOfTheWholeText) {
    static_assert(tweakutils::detail::kLargestDigestBlock <= 0xFFFFFFFFu);
    for (const auto& [text, digest] : testing_support::kRfc1321Suite) {
        for (std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{55}, std::size_t{64},
                                  std::size_t{65}, text.size() + 1}) {
            unsigned char bytes[CC_MD5_DIGEST_LENGTH];
            tweakutils::detail::digestInBlocks(text, block, bytes);
            std::string hex;
            for (unsigned char b : bytes)
                hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
            EXPECT_EQ(hex, digest) << "block " << block << " of \"" << text << "\"";
        }
    }
}
