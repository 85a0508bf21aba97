// Animated WebP through libwebp's encoder and decoder: frames come back exactly and each lasts
// from its timestamp to the next; what WebP cannot hold is refused with a reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/recording/animated_webp.h"

namespace {

using sim::recording::AnimationEncoder;
using sim::recording::decodeAnimation;
using sim::recording::MapPicture;
using ::testing::HasSubstr;

// A picture whose every pixel depends on its place and on `seed`, so no two frames agree.
MapPicture pattern(std::size_t width, std::size_t height, unsigned seed) {
    MapPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t* p = picture.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 13 + seed * 40);
            p[1] = static_cast<std::uint8_t>(y * 29 + seed * 7);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 5 + seed);
            p[3] = 255;
        }
    return picture;
}

TEST(AnimatedWebp, FramesComeBackExactlyWithTheirTimes) {
    const std::vector<MapPicture> frames{pattern(37, 21, 1), pattern(37, 21, 2),
                                         pattern(37, 21, 3)};
    const std::vector<int> starts{0, 100, 250};
    auto encoder = AnimationEncoder::start(37, 21);
    ASSERT_TRUE(encoder) << encoder.error().message;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        auto added = encoder->add(frames[n], starts[n]);
        ASSERT_TRUE(added) << added.error().message;
    }
    EXPECT_EQ(encoder->framesAdded(), 3u);
    auto bytes = encoder->finish(400);
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "RIFF");

    auto animation = decodeAnimation(*bytes);
    ASSERT_TRUE(animation) << animation.error().message;
    EXPECT_EQ(animation->width, 37u);
    EXPECT_EQ(animation->height, 21u);
    ASSERT_EQ(animation->frames.size(), 3u);
    const std::vector<int> ends{100, 250, 400};
    for (std::size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(animation->frames[n].picture.rgba, frames[n].rgba) << "frame " << n;
        EXPECT_EQ(animation->frames[n].startMs, starts[n]) << "frame " << n;
        EXPECT_EQ(animation->frames[n].endMs, ends[n]) << "frame " << n;
    }
}

TEST(AnimatedWebp, WhatWebpCannotHoldIsRefused) {
    EXPECT_THAT(AnimationEncoder::start(0, 10).error().message, HasSubstr("some pixels"));
    EXPECT_THAT(AnimationEncoder::start(16384, 10).error().message, HasSubstr("at most 16383"));
    EXPECT_TRUE(AnimationEncoder::start(16383, 1));

    auto encoder = AnimationEncoder::start(8, 8);
    ASSERT_TRUE(encoder);
    EXPECT_THAT(encoder->finish(100).error().message, HasSubstr("at least one frame"));
    EXPECT_THAT(encoder->add(pattern(8, 9, 0), 0).error().message, HasSubstr("does not fit"));
    ASSERT_TRUE(encoder->add(pattern(8, 8, 0), 50));
    EXPECT_THAT(encoder->add(pattern(8, 8, 1), 50).error().message, HasSubstr("must increase"));
    EXPECT_THAT(encoder->finish(50).error().message, HasSubstr("end after its last frame"));
    ASSERT_TRUE(encoder->finish(60));
    EXPECT_THAT(encoder->add(pattern(8, 8, 1), 70).error().message, HasSubstr("already finished"));
    EXPECT_EQ(encoder->framesAdded(), 1u);
}

TEST(AnimatedWebp, BytesThatAreNoWebpAreAnError) {
    for (const std::string& text : {std::string(), std::string("RIFF"), std::string(64, 'x')}) {
        auto decoded = decodeAnimation(std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_FALSE(decoded) << text;
    }
    // A file cut short loses its frames: never a frame of garbage.
    auto encoder = AnimationEncoder::start(16, 16);
    ASSERT_TRUE(encoder->add(pattern(16, 16, 4), 0));
    auto bytes = encoder->finish(10).value();
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(decodeAnimation(bytes));
}

}  // namespace
