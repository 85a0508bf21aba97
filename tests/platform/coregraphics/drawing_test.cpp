#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

#include "tests/platform/coregraphics/bitmap_fixture.h"

using cgtest::Canvas;
using cgtest::makeImage;
using cgtest::Pixel;
using cgtest::uniformImage;

constexpr Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0},
    kWhite{255, 255, 255, 255}, kGreen{0, 255, 0, 255};

TEST(BitmapContext, FillsWriteCallersMemoryFromTheBottomLeft) {
    Canvas canvas(2, 2);
    ASSERT_TRUE(canvas.get());
    CGContextSetRGBFillColor(canvas.get(), 1, 0, 0, 1);
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(canvas.at(0, 1), kRed);  // bottom-left is memory row 1
    EXPECT_EQ(canvas.at(0, 0), kClear);
    EXPECT_EQ(canvas.at(1, 1), kClear);
}

TEST(BitmapContext, RefusesWhatItCannotDraw) {
    std::vector<std::uint8_t> memory(16);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    const std::uint32_t rgba = kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big;
    EXPECT_FALSE(CGBitmapContextCreate(memory.data(), 0, 1, 8, 4, rgb, rgba));
    EXPECT_FALSE(CGBitmapContextCreate(memory.data(), 1, 0, 8, 4, rgb, rgba));
    constexpr std::size_t past = coregraphics::kMaxSurfaceSide + 1;
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, past, 1, 8, past * 4, rgb, rgba));
    EXPECT_FALSE(CGBitmapContextCreate(memory.data(), 2, 2, 8, 4, rgb, rgba));  // short rows
    EXPECT_FALSE(CGBitmapContextCreate(memory.data(), 1, 1, 16, 8, rgb, rgba));
    EXPECT_FALSE(
        CGBitmapContextCreate(memory.data(), 1, 1, 8, 4, CGColorSpaceCreateDeviceGray(), rgba));
    EXPECT_FALSE(CGBitmapContextCreate(memory.data(), 1, 1, 8, 4, rgb, kCGImageAlphaLast));
    CGContextPtr own(CGBitmapContextCreate(nullptr, 3, 3, 8, 0, rgb, rgba));
    ASSERT_TRUE(own);
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(own.get()), 12u);
}

TEST(DrawImage, FirstRowLandsAtTheTop) {
    auto image = makeImage(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    Canvas canvas(1, 2);
    CGContextDrawImage(canvas.get(), CGRectMake(0, 0, 1, 2), image.get());
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(0, 1), kBlue);
}

TEST(DrawImage, ShrinkingToOnePixelGivesTheExactAverage) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes;
    std::array<long, 4> sums{};
    for (int i = 0; i < 100 * 100; ++i) {
        const std::uint8_t a = static_cast<std::uint8_t>(random() % 256);
        for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<std::uint8_t>(random() % (a + 1u)));
        bytes.push_back(a);
        for (int c = 0; c < 4; ++c) sums[c] += bytes[bytes.size() - 4 + c];
    }
    auto image = makeImage(100, 100, bytes);
    Canvas canvas(1, 1);
    CGContextDrawImage(canvas.get(), CGRectMake(0, 0, 1, 1), image.get());
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(canvas.at(0, 0)[c], std::lround(sums[c] / 10000.0)) << "channel " << c;
}

TEST(DrawImage, ShrinkingByWholeFactorsAveragesEachBlock) {
    // 4×2 → 2×1: each output pixel is the mean of a 2×2 block.
    auto image =
        makeImage(4, 2, {0,   0, 0, 255, 100, 0, 0, 255, 10, 10, 10, 255, 30, 30, 30, 255,
                         200, 0, 0, 255, 100, 0, 0, 255, 50, 50, 50, 255, 70, 70, 70, 255});
    Canvas canvas(2, 1);
    CGContextDrawImage(canvas.get(), CGRectMake(0, 0, 2, 1), image.get());
    EXPECT_EQ(canvas.at(0, 0), (Pixel{100, 0, 0, 255}));
    EXPECT_EQ(canvas.at(1, 0), (Pixel{40, 40, 40, 255}));
}

TEST(DrawImage, StretchingKeepsEdgesOpaque) {
    auto image = makeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    Canvas canvas(8, 2);
    CGContextDrawImage(canvas.get(), CGRectMake(0, 0, 8, 2), image.get());
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(7, 1), kBlue);
    for (std::size_t x = 0; x < 8; ++x) EXPECT_EQ(canvas.at(x, 0)[3], 255) << x;
}

TEST(DrawImage, NormalCompositesAndCopyReplaces) {
    auto halfRed = uniformImage(1, 1, {128, 0, 0, 128});
    for (auto [mode, expected] : {std::pair{kCGBlendModeNormal, Pixel{128, 0, 127, 255}},
                                  std::pair{kCGBlendModeCopy, Pixel{128, 0, 0, 128}}}) {
        Canvas canvas(1, 1);
        CGContextSetRGBFillColor(canvas.get(), 0, 0, 1, 1);
        CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));
        CGContextSetBlendMode(canvas.get(), mode);
        CGContextDrawImage(canvas.get(), CGRectMake(0, 0, 1, 1), halfRed.get());
        EXPECT_EQ(canvas.at(0, 0), expected) << mode;
    }
}

TEST(DrawImage, ReadsEveryAlphaLayout) {
    struct Case {
        CGImageAlphaInfo info;
        CGColorSpaceRef space;
        std::size_t bits;
        std::vector<std::uint8_t> bytes;
        Pixel drawn;  // copied onto a clear context
    };
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB(), grey = CGColorSpaceCreateDeviceGray();
    const std::vector<Case> cases = {
        {kCGImageAlphaNone, rgb, 24, {10, 20, 30}, {10, 20, 30, 255}},
        {kCGImageAlphaPremultipliedLast, rgb, 32, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {kCGImageAlphaPremultipliedFirst, rgb, 32, {40, 10, 20, 30}, {10, 20, 30, 40}},
        {kCGImageAlphaLast, rgb, 32, {255, 102, 0, 51}, {51, 20, 0, 51}},
        {kCGImageAlphaFirst, rgb, 32, {51, 255, 102, 0}, {51, 20, 0, 51}},
        {kCGImageAlphaNoneSkipLast, rgb, 32, {10, 20, 30, 0}, {10, 20, 30, 255}},
        {kCGImageAlphaNoneSkipFirst, rgb, 32, {0, 10, 20, 30}, {10, 20, 30, 255}},
        {kCGImageAlphaOnly, nullptr, 8, {77}, {0, 0, 0, 77}},
        {kCGImageAlphaNone, grey, 8, {90}, {90, 90, 90, 255}},
        {kCGImageAlphaLast, grey, 16, {255, 51}, {51, 51, 51, 51}},
    };
    for (const Case& c : cases) {
        auto image = makeImage(1, 1, c.bytes, c.info, c.space, c.bits);
        ASSERT_TRUE(image) << c.info;
        EXPECT_EQ(CGImageGetAlphaInfo(image.get()), c.info);
        Canvas canvas(1, 1);
        CGContextSetBlendMode(canvas.get(), kCGBlendModeCopy);
        CGContextDrawImage(canvas.get(), CGRectMake(0, 0, 1, 1), image.get());
        EXPECT_EQ(canvas.at(0, 0), c.drawn) << "alpha info " << c.info;
    }
}

TEST(Image, RefusesLayoutsItCannotRead) {
    std::vector<std::uint8_t> bytes(64);
    CGDataProviderPtr owner(CGDataProviderCreateWithData(nullptr, bytes.data(), 64, nullptr));
    CGDataProviderRef provider = owner.get();
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    EXPECT_FALSE(
        CGImageCreate(2, 2, 8, 24, 8, rgb, kCGImageAlphaLast, provider, nullptr, false, {}));
    EXPECT_FALSE(
        CGImageCreate(2, 2, 16, 32, 8, rgb, kCGImageAlphaLast, provider, nullptr, false, {}));
    EXPECT_FALSE(
        CGImageCreate(4, 5, 8, 32, 16, rgb, kCGImageAlphaLast, provider, nullptr, false, {}));
    EXPECT_FALSE(
        CGImageCreate(2, 2, 8, 32, 4, rgb, kCGImageAlphaLast, provider, nullptr, false, {}));
    EXPECT_FALSE(
        CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaLast, nullptr, nullptr, false, {}));
    EXPECT_FALSE(CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaLast | kCGBitmapByteOrder32Little,
                               provider, nullptr, false, {}));
    EXPECT_EQ(CGImageGetWidth(nullptr), 0u);
    CGImageRelease(nullptr);
}

TEST(Paths, ThePathSurvivesRestoreAndTheTransformDoesNot) {
    Canvas canvas(4, 4);
    CGContextRef c = canvas.get();
    CGContextBeginPath(c);
    CGContextSaveGState(c);
    CGContextScaleCTM(c, 2, 2);
    CGContextAddRect(c, CGRectMake(0, 0, 1, 1));  // fixed at 2×2 device pixels
    CGContextRestoreGState(c);
    CGContextSetRGBFillColor(c, 0, 1, 0, 1);
    CGContextFillPath(c);
    EXPECT_EQ(canvas.at(1, 2), kGreen);
    EXPECT_EQ(canvas.at(2, 2), kClear);
    EXPECT_EQ(canvas.at(0, 1), kClear);
    CGContextFillRect(c, CGRectMake(3, 3, 1, 1));  // unscaled again
    EXPECT_EQ(canvas.at(3, 0), kGreen);
}

TEST(Paths, ArcToPointRoundsACornerInsideItsTangents) {
    // A 40×40 square whose top-right corner (in user space) is rounded with radius 20, filled.
    Canvas canvas(40, 40);
    CGContextRef c = canvas.get();
    CGContextMoveToPoint(c, 0, 0);
    CGContextAddLineToPoint(c, 0, 40);
    CGContextAddArcToPoint(c, 40, 40, 40, 0, 20);
    CGContextAddLineToPoint(c, 40, 0);
    CGContextClosePath(c);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillPath(c);
    // Memory row 0 is user y 39..40. The corner is cut, points within the circle are filled.
    EXPECT_EQ(canvas.at(39, 0), kClear);
    EXPECT_EQ(canvas.at(33, 6), kWhite);   // centre (20, 20): distance ≈ 18.4
    EXPECT_EQ(canvas.at(35, 4), kClear);   // distance ≈ 21.9
    EXPECT_EQ(canvas.at(19, 0), kWhite);   // left of the tangent point on the top edge
    EXPECT_EQ(canvas.at(39, 20), kWhite);  // tangent point on the right edge
    EXPECT_EQ(canvas.at(0, 0), kWhite);
}

// The arc's geometry multiplies only unit vectors, so it holds in user spaces scaled near
// either end of what a transform may hold. Under a uniform scale s with every length divided by
// s the corner lands on the same device pixels; under (a, 1/a) with x divided by a and y
// multiplied by a the square's corner arc is flattened onto its top edge.
TEST(Paths, ArcToPointUnderExtremeScalesDrawsTheSameCorner) {
    auto corner = [](double sx, double sy) {
        Canvas canvas(40, 40);
        CGContextRef c = canvas.get();
        CGContextScaleCTM(c, sx, sy);
        CGContextMoveToPoint(c, 0, 0);
        CGContextAddLineToPoint(c, 0, 40 / sy);
        CGContextAddArcToPoint(c, 40 / sx, 40 / sy, 40 / sx, 0, 20 / sx);
        CGContextAddLineToPoint(c, 40 / sx, 0);
        CGContextClosePath(c);
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        CGContextFillPath(c);
        return canvas.bytes;
    };
    const auto rounded = corner(1, 1);
    const std::vector<std::uint8_t> square(40 * 40 * 4, 255);
    ASSERT_NE(rounded, square);
    struct Case {
        double sx, sy;
        const std::vector<std::uint8_t>& expected;
    };
    const Case cases[] = {
        {1e90, 1e90, rounded},
        {1e-90, 1e-90, rounded},
        {1e45, 1e-45, square},

    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.sx << ", " << c.sy);
        const auto drawn = corner(c.sx, c.sy);
        ASSERT_EQ(drawn.size(), c.expected.size());
        int largest = 0;  // antialiased edge pixels may differ a little between flattenings
        for (std::size_t i = 0; i < drawn.size(); ++i)
            largest = std::max(largest, std::abs(int{drawn[i]} - int{c.expected[i]}));
        EXPECT_LE(largest, 16);
    }
}

// A path, arc or rectangle call with a coordinate that is no number or infinite, or that maps
// past the range of cairo's fixed-point device coordinates (where they wrap), is ignored: the
// canvas ends exactly as it does without the call (cairo's arc asserted on such a radius).
TEST(Paths, NonFiniteOrUnreachableGeometryIsIgnored) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto mask = uniformImage(2, 2, kWhite);
    struct Case {
        const char* name;
        std::function<void(CGContextRef)> call;
    };
    const std::vector<Case> cases = {
        {"move x nan", [](CGContextRef c) { CGContextMoveToPoint(c, nan, 1); }},
        {"move y inf", [](CGContextRef c) { CGContextMoveToPoint(c, 1, inf); }},
        {"line x -inf", [](CGContextRef c) { CGContextAddLineToPoint(c, -inf, 3); }},
        {"line y nan", [](CGContextRef c) { CGContextAddLineToPoint(c, 0, nan); }},
        {"arc x1 nan", [](CGContextRef c) { CGContextAddArcToPoint(c, nan, 0, 0, 0, 1); }},
        {"arc y1 inf", [](CGContextRef c) { CGContextAddArcToPoint(c, 0, inf, 0, 0, 1); }},
        {"arc x2 nan", [](CGContextRef c) { CGContextAddArcToPoint(c, 0, 0, nan, 0, 1); }},
        {"arc y2 -inf", [](CGContextRef c) { CGContextAddArcToPoint(c, 0, 0, 3, -inf, 1); }},
        {"arc radius nan", [](CGContextRef c) { CGContextAddArcToPoint(c, 3, 3, 0, 3, nan); }},
        {"arc radius inf", [](CGContextRef c) { CGContextAddArcToPoint(c, 3, 3, 0, 3, inf); }},
        {"arc overflowing",
         [](CGContextRef c) { CGContextAddArcToPoint(c, 1e308, -1e308, -1e308, 1e308, 1e308); }},
        {"rect nan", [](CGContextRef c) { CGContextAddRect(c, CGRectMake(nan, 0, 2, 2)); }},
        {"rect inf", [](CGContextRef c) { CGContextAddRect(c, CGRectMake(0, 0, inf, 2)); }},
        {"fill rect nan", [](CGContextRef c) { CGContextFillRect(c, CGRectMake(0, 0, 4, nan)); }},
        {"clear rect inf",
         [](CGContextRef c) { CGContextClearRect(c, CGRectMake(0, 0, inf, inf)); }},
        {"draw image nan",
         [&](CGContextRef c) { CGContextDrawImage(c, CGRectMake(nan, 0, 4, 4), mask.get()); }},
        {"clip to mask inf",
         [&](CGContextRef c) { CGContextClipToMask(c, CGRectMake(0, 0, 1, inf), mask.get()); }},
        {"move past the range", [](CGContextRef c) { CGContextMoveToPoint(c, 1e7, 1); }},
        {"line past the range", [](CGContextRef c) { CGContextAddLineToPoint(c, 2, -1e7); }},
        {"arc corner past the range",
         [](CGContextRef c) { CGContextAddArcToPoint(c, 1e7, 0, 0, 3, 1); }},
        {"rect past the range",
         [](CGContextRef c) { CGContextAddRect(c, CGRectMake(0, 0, 1e7, 2)); }},
        {"fill rect past the range",
         [](CGContextRef c) { CGContextFillRect(c, CGRectMake(-1e7, 0, 1, 1)); }},
        {"clear rect past the range",
         [](CGContextRef c) { CGContextClearRect(c, CGRectMake(0, 0, 2, 1e7)); }},
        {"draw image past the range",
         [&](CGContextRef c) { CGContextDrawImage(c, CGRectMake(0, 0, 1e7, 4), mask.get()); }},
        {"clip to mask past the range",
         [&](CGContextRef c) { CGContextClipToMask(c, CGRectMake(0, -1e7, 1, 1), mask.get()); }},
    };
    // A triangle with the case's call in the middle of its path, filled in red.
    auto draw = [](const std::function<void(CGContextRef)>& call) {
        Canvas canvas(4, 4);
        CGContextRef c = canvas.get();
        CGContextMoveToPoint(c, 0, 0);
        CGContextAddLineToPoint(c, 4, 0);
        if (call) call(c);
        CGContextAddLineToPoint(c, 4, 4);
        CGContextClosePath(c);
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillPath(c);
        return canvas.bytes;
    };
    const auto reference = draw(nullptr);
    ASSERT_NE(reference, Canvas(4, 4).bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c.call), reference);
    }
}

// Found by fuzzing: a clip whose path held a rectangle at x = 5.5e39 sent cairo's clipping
// into a loop that never ended. The far rectangle now never reaches cairo: the clip is the
// near one's alone.
TEST(Clip, ARectangleFarPastTheSurfaceLeavesTheClipToTheRestOfThePath) {
    auto clippedFill = [](bool withTheFarRectangle) {
        Canvas canvas(16, 16);
        CGContextRef c = canvas.get();
        if (withTheFarRectangle)
            CGContextAddRect(c, CGRectMake(5.544368335473068e39, -1.875, 1, 2));
        CGContextAddRect(c, CGRectMake(10, 4.125, -8, -8));
        CGContextClip(c);
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 16, 16));
        return canvas.bytes;
    };
    const auto nearOnly = clippedFill(false);
    ASSERT_NE(nearOnly, Canvas(16, 16).bytes);
    EXPECT_EQ(clippedFill(true), nearOnly);
}

TEST(Clip, NonZeroPathClipLimitsFills) {
    Canvas canvas(4, 1);
    CGContextRef c = canvas.get();
    CGContextAddRect(c, CGRectMake(1, 0, 2, 1));
    CGContextAddRect(c, CGRectMake(1, 0, 1, 1));  // overlapping, same winding: still inside
    CGContextClip(c);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 1));
    EXPECT_EQ(canvas.at(0, 0), kClear);
    EXPECT_EQ(canvas.at(1, 0), kRed);
    EXPECT_EQ(canvas.at(2, 0), kRed);
    EXPECT_EQ(canvas.at(3, 0), kClear);
}

TEST(Clip, MaskAlphaScalesPaintAndFirstRowIsAtTheTop) {
    // Mask rows: top opaque, bottom alpha 128.
    auto mask = makeImage(1, 2, {0, 0, 0, 255, 0, 0, 0, 128});
    Canvas canvas(1, 2);
    CGContextClipToMask(canvas.get(), CGRectMake(0, 0, 1, 2), mask.get());
    CGContextSetRGBFillColor(canvas.get(), 1, 1, 1, 1);
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 2));
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    EXPECT_EQ(canvas.at(0, 1), (Pixel{128, 128, 128, 128}));
}

TEST(Context, SingularTransformPaintsNothingAndRestoreRecovers) {
    Canvas canvas(1, 1);
    CGContextSaveGState(canvas.get());
    CGContextScaleCTM(canvas.get(), 0, 0);
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(canvas.at(0, 0), kClear);
    CGContextRestoreGState(canvas.get());
    CGContextRestoreGState(canvas.get());  // unbalanced: ignored
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(canvas.at(0, 0), (Pixel{0, 0, 0, 255}));
}

// A transform cairo cannot work with (non-finite, an inverse or determinant that overflows,
// entries so large that cairo's products of transforms overflow) paints nothing, as a singular one
// does, and a restore recovers: cairo used to take some into a lasting error state, and to trip an
// assertion later on others.
TEST(Context, TransformsCairoCannotUsePaintNothingAndRestoreRecovers) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto mask = uniformImage(1, 1, kWhite);
    struct Case {
        const char* name;
        std::function<void(CGContextRef)> change;
    };
    const std::vector<Case> cases = {
        {"translate nan", [](CGContextRef c) { CGContextTranslateCTM(c, nan, 0); }},
        {"scale inf", [](CGContextRef c) { CGContextScaleCTM(c, inf, 1); }},
        {"rotate inf", [](CGContextRef c) { CGContextRotateCTM(c, inf); }},
        {"concat nan",
         [](CGContextRef c) {
             CGContextConcatCTM(c, {1, 0, 0, 1, 0, nan});
         }},
        {"inverse overflows", [](CGContextRef c) { CGContextScaleCTM(c, 1, 1e-310); }},
        {"determinant overflows", [](CGContextRef c) { CGContextScaleCTM(c, 1e160, 1e160); }},
        // Its squares overflowed in cairo's arc, which then searched for a segment count for
        // ever; in a masked paint its products with the inverse did not invert.
        {"entry past 1e100", [](CGContextRef c) { CGContextScaleCTM(c, 1e200, 1e-100); }},
        {"inverse past 1e100", [](CGContextRef c) { CGContextScaleCTM(c, 1e-150, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(1, 1);
        CGContextClipToMask(canvas.get(), CGRectMake(0, 0, 1, 1), mask.get());
        CGContextSaveGState(canvas.get());
        c.change(canvas.get());
        CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));
        EXPECT_EQ(canvas.at(0, 0), kClear);
        CGContextRestoreGState(canvas.get());
        CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));
        EXPECT_EQ(canvas.at(0, 0), (Pixel{0, 0, 0, 255}));
    }
}

TEST(Context, CreateImageCopiesThePixelsTopRowFirst) {
    Canvas canvas(1, 2);
    CGContextSetRGBFillColor(canvas.get(), 0, 0, 1, 1);
    CGContextFillRect(canvas.get(), CGRectMake(0, 1, 1, 1));
    CGImagePtr copy(CGBitmapContextCreateImage(canvas.get()));
    ASSERT_TRUE(copy);
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));  // after the copy: not in it
    Canvas check(1, 2);
    CGContextDrawImage(check.get(), CGRectMake(0, 0, 1, 2), copy.get());
    EXPECT_EQ(check.at(0, 0), kBlue);
    EXPECT_EQ(check.at(0, 1), kClear);
    EXPECT_EQ(CGImageGetAlphaInfo(copy.get()), kCGImageAlphaPremultipliedLast);
}

TEST(MaskingColors, MasksPixelsWithinEveryRangeEndsIncluded) {
    auto image =
        makeImage(4, 1, {222, 222, 222, 0, 255, 255, 255, 0, 221, 255, 255, 0, 255, 255, 200, 0},
                  kCGImageAlphaNoneSkipLast);
    const CGFloat ranges[] = {222, 255, 222, 255, 222, 255};
    CGImagePtr masked(CGImageCreateWithMaskingColors(image.get(), ranges));
    ASSERT_TRUE(masked);
    Canvas canvas(4, 1);
    CGContextDrawImage(canvas.get(), CGRectMake(0, 0, 4, 1), masked.get());
    EXPECT_EQ(canvas.at(0, 0), kClear);
    EXPECT_EQ(canvas.at(1, 0), kClear);
    EXPECT_EQ(canvas.at(2, 0), (Pixel{221, 255, 255, 255}));
    EXPECT_EQ(canvas.at(3, 0), (Pixel{255, 255, 200, 255}));
}

TEST(MaskingColors, RefusesAnAlphaOnlyBitmapAndNone) {
    auto alphaOnly = makeImage(1, 1, {255}, kCGImageAlphaOnly, nullptr, 8);
    ASSERT_TRUE(alphaOnly);
    const CGFloat ranges[] = {0, 255, 0, 255, 0, 255};
    EXPECT_EQ(CGImageCreateWithMaskingColors(alphaOnly.get(), ranges), nullptr);
    EXPECT_EQ(CGImageCreateWithMaskingColors(nullptr, ranges), nullptr);
}

// The context paints over what the memory holds at each call, even bytes the caller wrote
// since the last call, and leaves every pixel it does not reach exactly as it was.
TEST(BitmapContext, CallerWritesBetweenDrawsAreKept) {
    Canvas canvas(8, 8);
    CGContextSetRGBFillColor(canvas.get(), 0, 0, 1, 1);
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 8, 8));
    canvas.bytes[(0 * 8 + 7) * 4 + 0] = 9;               // top-right pixel, outside the next fill
    canvas.bytes[(7 * 8 + 0) * 4 + 1] = 9;               // bottom-left pixel, under the next fill
    CGContextSetRGBFillColor(canvas.get(), 1, 0, 0, 0);  // clear paint: composites to no change
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 2, 2));
    EXPECT_EQ(canvas.at(7, 0), (Pixel{9, 0, 255, 255}));
    EXPECT_EQ(canvas.at(0, 7), (Pixel{0, 9, 255, 255}));
    CGContextSetRGBFillColor(canvas.get(), 1, 0, 0, 1);
    CGContextFillRect(canvas.get(), CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(canvas.at(0, 7), kRed);
    EXPECT_EQ(canvas.at(1, 7), kBlue);
    EXPECT_EQ(canvas.at(7, 0), (Pixel{9, 0, 255, 255}));
}
