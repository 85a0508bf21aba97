// Frame pixels in an answer line: base64 that comes back byte for byte, and text that does not
// hold exactly the bytes a frame's size asks for is refused.
#include <gtest/gtest.h>

#include "sim/apps/protocol/frame_pixels.h"

namespace {

using sim::apps::decodeFramePixels;
using sim::apps::encodeFramePixels;

TEST(FramePixels, EveryLengthComesBackWhole) {
    // Lengths around each padding case, and one past OpenSSL's block of the encoder.
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 1000u, (3u << 20) + 2}) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t n = 0; n < length; ++n) bytes[n] = static_cast<std::uint8_t>(n * 7 + 3);
        const std::string text = encodeFramePixels(bytes);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4) << length;
        std::optional<std::vector<std::uint8_t>> back = decodeFramePixels(text, length);
        ASSERT_TRUE(back) << length;
        EXPECT_EQ(*back, bytes) << length;
    }
    EXPECT_EQ(encodeFramePixels({'M', 'a', 'n'}), "TWFu");  // RFC 4648's own example
}

TEST(FramePixels, TextThatDoesNotHoldTheFramesBytesIsRefused) {
    const std::string six = encodeFramePixels({1, 2, 3, 4, 5, 6});  // "AQIDBAUG"
    struct Case {
        std::string text;
        std::size_t expected;
    } cases[] = {
        {six, 5},               // one byte too many
        {six, 7},               // one too few
        {six.substr(0, 7), 6},  // not whole groups of four
        {"AQID*AUG", 6},        // a character base64 has none of
        {"AQIDBA==", 6},        // padding where bytes belong
        {"", 1},                // nothing for a frame of some size
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeFramePixels(c.text, c.expected)) << c.text << " as " << c.expected;
    EXPECT_TRUE(decodeFramePixels("AQIDBA==", 4));
}

}  // namespace
