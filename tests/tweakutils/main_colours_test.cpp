/*
 * Checks the dominant-colour dictionary and the kept list beneath it, first mostly on small
 * pictures whose counts can be worked out by hand, then against the slow literal version.
 * Dictionaries are compared through sharesOf, which puts their entries into a fixed order, while
 * kept lists are compared as they come, since their order is part of the result. Random content
 * comes from fixed seeds, so a failing case can be run again.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/tweakutils/image_test_support.h"
#include "tests/tweakutils/main_colours_literal.h"
#include "tests/tweakutils/photo_like_image.h"
#include "tweakutils/UIColor+Kestrane.h"

using namespace tweakutils::testing;
using UIColorKestrane::mainColoursInImage;
using UIColorKestrane::detail::CountedTriple;
using UIColorKestrane::detail::keptTriples;

namespace {
constexpr cgtest::Pixel kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};
}

TEST(MainColours, BlackAndWhiteHalvesAtTheCoarseLevel) {
    auto image =
        imageFrom(4, 4, [](std::size_t x, std::size_t) { return x < 2 ? kBlack : kWhite; });
    const auto shares = sharesOf(mainColoursInImage(image.get(), 0).get());
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_TRUE(near(shares[0].colour, {0, 0, 0, 1}));
    // Each of the 8 black pixels forms (0, 0, 0) 2 × 2 × 2 = 8 times, as -1 and 0 both end at 0,
    // giving 64. A near-white triple is formed once per white pixel, giving 8, and the total is
    // 72.
    EXPECT_EQ(shares[0].share, static_cast<double>(64.0f / 72.0f));
    EXPECT_EQ(shares[1].share, static_cast<double>(8.0f / 72.0f));
    for (CGFloat c : {shares[1].colour.red, shares[1].colour.green, shares[1].colour.blue})
        EXPECT_TRUE(c == 254.0f / 255.0f || c == 1.0f || c == 256.0f / 255.0f) << c;
    // The tie rule picks the lowest of the equally frequent near-white triples.
    EXPECT_TRUE(near(shares[1].colour, {254.0f / 255.0f, 254.0f / 255.0f, 254.0f / 255.0f, 1}));
}

TEST(MainColours, UniformImagesGiveOneEntryAtEveryLevel) {
    for (std::int32_t detail : {0, 1, 2}) {
        for (cgtest::Pixel p : {kBlack, kWhite, cgtest::Pixel{40, 120, 200, 255}}) {
            const auto shares = sharesOf(mainColoursInImage(uniform(7, 5, p).get(), detail).get());
            ASSERT_EQ(shares.size(), 1u) << detail;
            // Triples formed from one colour differ by at most twice the spread in a channel: 2, 4
            // and 20, within the separations 100, 60 and 20. The first one kept therefore drops
            // the rest, at the fine level right on the bound.
            EXPECT_EQ(shares[0].share, 1.0);
            const int spread = detail == 0 ? 1 : detail == 2 ? 10 : 2;
            const CGFloat channels[] = {shares[0].colour.red, shares[0].colour.green,
                                        shares[0].colour.blue};
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(channels[c] * 255 - p[c]), spread + 1e-3) << detail << " " << c;
            EXPECT_EQ(shares[0].colour.alpha, 1);
        }
    }
    // At the fine level 11 of the 21 steps in a channel end at 0, so each black pixel counts (0,
    // 0, 0) 1331 times, against 121 for (1, 0, 0).
    const auto black = sharesOf(mainColoursInImage(uniform(3, 3, kBlack).get(), 2).get());
    EXPECT_TRUE(near(black[0].colour, {0, 0, 0, 1}));
}

TEST(MainColours, TransparentAndAbsentImagesCountAsBlack) {
    for (auto image : {uniform(5, 5, {0, 0, 0, 0}), objc::Ref<UIImage>()}) {
        const auto shares = sharesOf(mainColoursInImage(image.get(), 1).get());
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_TRUE(near(shares[0].colour, {0, 0, 0, 1}));
        EXPECT_EQ(shares[0].share, 1.0);
    }
}

TEST(MainColours, EveryOtherDetailIsTheMiddleLevel) {
    auto image = UIImage::imageWithCGImage(testimages::photoLikeImage(37, 23).get());
    const auto middle = sharesOf(mainColoursInImage(image.get(), 1).get());
    EXPECT_GT(middle.size(), 1u);
    for (std::int32_t detail : {-1, 3, 1000, INT32_MIN})
        EXPECT_EQ(sharesOf(mainColoursInImage(image.get(), detail).get()), middle) << detail;
}

// 12 pixels of grey 50 and 4 of grey 150 at the coarse level (spread 1, separation 100): the
// first kept triple is (49, 49, 49); the most frequent near 150 is (149, 149, 149), exactly 100
// away in every channel, so it is dropped; (149, 149, 150), 101 away in blue, stays.
TEST(MainColours, SeparationIncludesItsBound) {
    auto image = imageFrom(4, 4, [](std::size_t x, std::size_t y) {
        return y == 0 ? cgtest::Pixel{150, 150, 150, 255} : cgtest::Pixel{50, 50, 50, 255};
        (void)x;
    });
    const auto shares = sharesOf(mainColoursInImage(image.get(), 0).get());
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_TRUE(near(shares[0].colour, {49.0f / 255, 49.0f / 255, 49.0f / 255, 1}));
    // Far from 0 each triple is formed once per pixel, so the kept counts are 12 and 4, and 12/16
    // and 4/16 are exact in floating point.
    EXPECT_EQ(shares[0].share, 0.75);
    EXPECT_TRUE(near(shares[1].colour, {149.0f / 255, 149.0f / 255, 150.0f / 255, 1}));
    EXPECT_EQ(shares[1].share, 0.25);
}

TEST(MainColours, EngineSeparationBoundWithoutSpread) {
    const std::uint8_t dropped[] = {10, 10, 10, 255, 10, 10, 10, 255, 30, 30, 30, 255};
    // With spread 0 a pixel forms only its own colour. (30, 30, 30) is exactly 20 away and goes,
    // and its count is not added to the 2.
    EXPECT_EQ(keptTriples(dropped, 3, 0, 20), (std::vector<CountedTriple>{{10, 10, 10, 2}}));
    // One channel past the bound is enough: green is 21 away while red and blue stay at 20.
    const std::uint8_t stays[] = {10, 10, 10, 255, 10, 10, 10, 255, 30, 31, 30, 255};
    EXPECT_EQ(keptTriples(stays, 3, 0, 20),
              (std::vector<CountedTriple>{{10, 10, 10, 2}, {30, 31, 30, 1}}));
}

// Random sampling bitmaps straight into both engines: the whole kept list, counts and order
// included, must agree. Few distinct colours make many ties; many make a sparse table.
TEST(MainColoursOracle, EnginesAgreeOnRandomPixelsAtLevelsZeroAndOne) {
    std::mt19937 random(2024);
    for (int round = 0; round < 200; ++round) {
        // Even rounds use the coarse settings and every third round draws its channels
        // independently, so both kinds of content meet both levels.
        const bool coarse = round % 2 == 0;
        const std::size_t pixels = coarse ? 16 : 100;
        const int palette = 1 + static_cast<int>(random() % 12);
        std::vector<std::uint8_t> colours(static_cast<std::size_t>(palette) * 3);
        for (auto& c : colours)
            c = static_cast<std::uint8_t>(random() % 4 == 0 ? (random() % 2) * 255
                                                            : random() % 256);
        std::vector<std::uint8_t> rgba;
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::size_t pick = (round % 3 == 0 ? random() : random() % palette) % palette;
            if (round % 3 == 0) {
                for (int c = 0; c < 3; ++c)
                    rgba.push_back(static_cast<std::uint8_t>(random() % 256));
            } else {
                rgba.insert(rgba.end(), colours.begin() + static_cast<long>(pick * 3),
                            colours.begin() + static_cast<long>(pick * 3 + 3));
            }
            rgba.push_back(255);
        }
        const int spread = coarse ? 1 : 2, separation = coarse ? 100 : 60;
        ASSERT_EQ(keptTriples(rgba.data(), pixels, spread, separation),
                  literal::keptTriples(rgba.data(), pixels, spread, separation))
            << "round " << round;
    }
}

TEST(MainColoursOracle, SameDictionaryAsTheLiteralOnPhotoLikeImages) {
    // Widths run from 37 to 170, so the picture has to be scaled down to the sampling bitmap. The
    // fine level has its own test below, as the literal is slow there.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        auto image = UIImage::imageWithCGImage(
            testimages::photoLikeImage(30 + static_cast<int>(seed) * 7, 40, seed).get());
        for (std::int32_t detail : {0, 1})
            ASSERT_EQ(sharesOf(mainColoursInImage(image.get(), detail).get()),
                      sharesOf(literal::mainColoursInImage(image.get(), detail).get()))
                << "seed " << seed << " detail " << detail;
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces these sanitizers by macros, Clang through __has_feature, which is tested inside
// its own #if because a preprocessor without it cannot parse the call.
#define DUSKVEIL_SLOW_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DUSKVEIL_SLOW_UNDER_SANITIZER 1
#endif
#endif

// The literal fine level forms 92.6 million text keys: seconds here, far more under sanitizers.
// The photo is posterised to a few levels per channel: its table stays small enough for the
// literal to finish in seconds, and its many equal counts put the tie rule to work.
TEST(MainColoursOracle, SameDictionaryAsTheLiteralAtTheFineLevel) {
#ifdef DUSKVEIL_SLOW_UNDER_SANITIZER
    GTEST_SKIP() << "the literal fine level is too slow under sanitizers";
#endif
    auto pixels = testimages::photoLikePixels(100, 100);
    // Alpha, each fourth byte, is left alone. The other bytes fall into steps of 40: 137 becomes 3
    // * 40 + 20 = 140.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (i % 4 != 3) pixels[i] = static_cast<std::uint8_t>(pixels[i] / 40 * 40 + 20);
    // At 100 × 100 the picture matches the fine level's bitmap, whose 10,000 samples of 21 × 21 ×
    // 21 candidates each make the 92.6 million keys.
    auto image = uitest::imageOf(cgtest::makeImage(100, 100, pixels));
    const auto fast = sharesOf(mainColoursInImage(image.get(), 2).get());
    EXPECT_GT(fast.size(), 10u);
    EXPECT_EQ(fast, sharesOf(literal::mainColoursInImage(image.get(), 2).get()));
}
