/*
 * Checks that NSURL accepts URI references, relative and empty ones included, without altering
 * their text, and gives null for text that is not one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSURL.h"

namespace {

struct ValidCase {
    std::string text;
    // Empty for a relative reference. Otherwise it keeps the letter case of the text: "Mailto:"
    // gives "Mailto", not "mailto".
    std::string scheme;
};

TEST(NSURL, ValidReferencesKeepTheirTextAndScheme) {
    const ValidCase cases[] = {
        {"mailto:support@example.com?subject=Duskveil%20Support&body=", "mailto"},
        {"twitter://user?screen_name=kestrane", "twitter"},
        {"tweetbot:///user_profile/kestrane", "tweetbot"},
        {"tweetbot:", "tweetbot"},
        {"https://example.com/package/com.kestrane.mytweak", "https"},
        {"Mailto:x@y.z", "Mailto"},
        {"relative/path?q=1#frag", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto url = NSURL::URLWithString(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->description(), c.text);
    }
}

TEST(NSURL, TextThatIsNoUriReferenceGivesNone) {
    // The row with a NUL passes its length, 23 + 1 + 5 = 29, because a plain literal would end at
    // the NUL and leave a valid URL.
    const std::string cases[] = {
        "https://example.com/has space",
        "https://example.com/%zz",
        "https://example.com/%2",
        "https://example.com/tab\there",
        "https://example.com/\"quoted\"",
        "https://example.com/<angle>",
        "https://example.com/{brace}",
        "https://example.com/caf\xC3\xA9",
        "http://[::1/",
        std::string("https://example.com/nul\0after", 29),
        " leading",
    };
    for (const auto& text : cases) EXPECT_FALSE(NSURL::URLWithString(text)) << text;
}

TEST(NSURL, EqualUrlsHaveTheSameText) {
    // Parsed separately from the same text, so a and b can be equal only by value, and equal
    // objects must share a hash.
    auto a = NSURL::URLWithString("tweetbot:");
    auto b = NSURL::URLWithString("tweetbot:");
    auto c = NSURL::URLWithString("twitter:");
    EXPECT_TRUE(objc::isEqual(a, b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(objc::isEqual(a, c));
    EXPECT_TRUE(objc::isKindOf(a, objc_getClass("NSURL")));
}

}  // namespace
