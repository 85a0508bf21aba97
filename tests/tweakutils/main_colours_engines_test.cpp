// Every counting engine of the dominant-colour analysis gives the literal's kept list, counts
// and order included, on the content that puts each part of it to work: noise (nearly every
// triple formed, a few times each), a few colours repeated (counts of 255 and more), dark
// pixels (the candidates raised to 0 pile up there), and a mix. The grid engine is also run with
// buffers so small that its bands hold one count, or one cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/tweakutils/main_colours_literal.h"
#include "tweakutils/detail/MainColours.h"

namespace {

using UIColorKestrane::detail::CountedTriple;
using UIColorKestrane::detail::CountingChoice;
using UIColorKestrane::detail::CountingEngine;
using UIColorKestrane::detail::keptTriples;

enum class Content { Noise, FewColours, Dark, Mixed };

std::vector<std::uint8_t> pixelsOf(Content content, std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto byte = [&](int below) { return static_cast<std::uint8_t>(random() % below); };
    std::vector<std::uint8_t> palette(3 * 3);
    for (auto& c : palette) c = byte(256);
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            switch (content) {
                case Content::Noise:
                    rgba.push_back(byte(256));
                    break;
                case Content::FewColours:
                    rgba.push_back(palette[(i % 3) * 3 + c]);
                    break;
                case Content::Dark:
                    rgba.push_back(byte(6));
                    break;
                case Content::Mixed:
                    rgba.push_back(i % 2 ? palette[c] : i % 3 ? byte(4) : byte(256));
                    break;
            }
        }
        rgba.push_back(255);
    }
    return rgba;
}

std::string nameOf(Content content) {
    switch (content) {
        case Content::Noise:
            return "noise";
        case Content::FewColours:
            return "few colours";
        case Content::Dark:
            return "dark";
        case Content::Mixed:
            return "mixed";
    }
    return "?";
}

const CountingChoice kChoices[] = {
    {CountingEngine::Automatic}, {CountingEngine::Direct},  {CountingEngine::Slabs},
    {CountingEngine::Grid},      {CountingEngine::Grid, 1}, {CountingEngine::Grid, 97},
};

TEST(MainColoursEngines, EveryEngineGivesTheLiteralsList) {
    struct Level {
        std::size_t pixels;
        int spread, separation;
    };
    for (const Level level : {Level{400, 2, 60}, Level{400, 2, 5}, Level{200, 3, 20}}) {
        for (Content content :
             {Content::Noise, Content::FewColours, Content::Dark, Content::Mixed}) {
            const auto rgba = pixelsOf(content, level.pixels, 7);
            const auto expected =
                literal::keptTriples(rgba.data(), level.pixels, level.spread, level.separation);
            ASSERT_FALSE(expected.empty());
            for (const CountingChoice& choice : kChoices) {
                EXPECT_EQ(
                    keptTriples(rgba.data(), level.pixels, level.spread, level.separation, choice),
                    expected)
                    << nameOf(content) << ", spread " << level.spread << ", separation "
                    << level.separation << ", engine " << static_cast<int>(choice.engine)
                    << ", band " << choice.gridBandCells;
            }
        }
    }
}

// Counts of 255 and more are held beside the grid: 300 pixels of each of three colours.
TEST(MainColoursEngines, LargeCountsKeepTheirOrder) {
    const auto rgba = pixelsOf(Content::FewColours, 900, 11);
    const auto expected = literal::keptTriples(rgba.data(), 900, 2, 5);
    ASSERT_GE(expected.front().count, 255u) << "the case holds large counts";
    for (const CountingChoice& choice : kChoices)
        EXPECT_EQ(keptTriples(rgba.data(), 900, 2, 5, choice), expected)
            << "engine " << static_cast<int>(choice.engine) << ", band " << choice.gridBandCells;
}

// Noise at a spread near the fine level's, where the literal takes too long: the grid against
// the list of every formed triple (which the literal checks above), with several band sizes.
TEST(MainColoursEngines, TheGridAgreesWithTheListOnNoise) {
    const std::size_t pixels = 1500;
    const auto rgba = pixelsOf(Content::Noise, pixels, 3);
    const auto listed = keptTriples(rgba.data(), pixels, 5, 20, {CountingEngine::Slabs});
    ASSERT_GT(listed.size(), 100u);
    for (std::size_t band : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{1}})
        EXPECT_EQ(keptTriples(rgba.data(), pixels, 5, 20, {CountingEngine::Grid, band}), listed)
            << "band " << band;
    EXPECT_EQ(keptTriples(rgba.data(), pixels, 5, 20), listed) << "the automatic choice";
}

}  // namespace
