/*
 * Checks the image functions of UIImageColor by giving them small bitmaps with known pixels and
 * reading the pixels of the result back. The fixture sets the main screen's scale to 2 before each
 * test, so a result drawn at that scale has two pixels per point. Sources made at scale 2
 * therefore map pixel for pixel, while those at scale 1 come out twice as wide and high in pixels.
 * After each test the fixture also checks that no drawing context is still current.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/tweakutils/image_test_support.h"
#include "tweakutils/UIImage+Color.h"

using namespace tweakutils::testing;
using namespace UIImageColor;
using cgtest::Pixel;

namespace {
// The bytes are red, green, blue and alpha. Pixels are compared whole, so a cleared pixel needs
// zero colour bytes as well as zero alpha.
constexpr Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255},
    kClear{0, 0, 0, 0};

class ImageTransforms : public ::testing::Test {
  protected:
    void SetUp() override { UIScreen::mainScreen()->setScale(2); }
    void TearDown() override {
        // Runs after the tests of null answers too, so a function that gives up halfway still has
        // to close the context it opened.
        EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr) << "a surface was left open";
    }
};
}  // namespace

TEST_F(ImageTransforms, SameImageComparesEncodings) {
    // Separate images with equal pixels count as the same; one step in the blue byte or one row
    // less is enough to make them differ.
    auto a = uniform(3, 3, {10, 20, 30, 255});
    EXPECT_TRUE(isSameImage(a.get(), a.get()));
    EXPECT_TRUE(isSameImage(a.get(), uniform(3, 3, {10, 20, 30, 255}).get()));
    EXPECT_FALSE(isSameImage(a.get(), uniform(3, 3, {10, 20, 31, 255}).get()));
    EXPECT_FALSE(isSameImage(a.get(), uniform(3, 2, {10, 20, 30, 255}).get()));
    EXPECT_FALSE(isSameImage(a.get(), nullptr));
    EXPECT_FALSE(isSameImage(nullptr, a.get()));
}

TEST_F(ImageTransforms, HasAlphaByLayout) {
    struct Case {
        CGImageAlphaInfo info;
        bool expected;
    };
    // Only layouts that store alpha next to colour count. The two skip layouts have a fourth byte
    // that is not alpha, and an alpha-only bitmap answers false although alpha is all it holds.
    for (const Case& c :
         {Case{kCGImageAlphaNone, false}, Case{kCGImageAlphaPremultipliedLast, true},
          Case{kCGImageAlphaPremultipliedFirst, true}, Case{kCGImageAlphaLast, true},
          Case{kCGImageAlphaFirst, true}, Case{kCGImageAlphaNoneSkipLast, false},
          Case{kCGImageAlphaNoneSkipFirst, false}, Case{kCGImageAlphaOnly, false}}) {
        const bool alphaOnly = c.info == kCGImageAlphaOnly, none = c.info == kCGImageAlphaNone;
        // The data must fit the layout: one byte and no colour space for alpha only, three bytes
        // for no alpha, four bytes for the rest.
        auto bitmap = cgtest::makeImage(1, 1,
                                        std::vector<std::uint8_t>(alphaOnly ? 1
                                                                  : none    ? 3
                                                                            : 4,
                                                                  9),
                                        c.info, alphaOnly ? nullptr : CGColorSpaceCreateDeviceRGB(),
                                        alphaOnly ? 8
                                        : none    ? 24
                                                  : 32);
        ASSERT_TRUE(bitmap) << c.info;
        EXPECT_EQ(hasAlpha(uitest::imageOf(bitmap).get()), c.expected) << c.info;
    }
    EXPECT_FALSE(hasAlpha(nullptr));
}

TEST_F(ImageTransforms, RemoveWhiteClearsExactlyTheNearWhiteCube) {
    // A pixel is cleared only if red, green and blue are all at least 222. The first two meet
    // that; the third fails on red 221 and the fourth on blue 200, so both must come through
    // untouched.
    const Pixel row[] = {
        {222, 222, 222, 255}, {255, 255, 255, 255}, {221, 255, 255, 255}, {255, 255, 200, 255}};
    // At the screen's scale, so that the result holds the receiver's pixels one for one.
    auto image = imageFrom(
        4, 1, [&](std::size_t x, std::size_t) { return row[x]; }, 2);
    auto result = removeWhiteColor(image.get());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->scale(), 2);
    auto pixels = uitest::pixelsOf(result.get());
    ASSERT_EQ(pixels.width, 4u);
    EXPECT_EQ(pixels.at(0, 0), kClear);
    EXPECT_EQ(pixels.at(1, 0), kClear);
    EXPECT_EQ(pixels.at(2, 0), row[2]);
    EXPECT_EQ(pixels.at(3, 0), row[3]);
}

// A turned, non-square receiver comes out as it is shown, not squeezed into the turned size.
TEST_F(ImageTransforms, RemoveWhiteKeepsTheReceiversOrientation) {
    auto bitmap = cgtest::makeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    auto turned = uitest::imageOf(bitmap, 2, UIImageOrientationRight);  // shown 0.5 × 1 points
    auto result = removeWhiteColor(turned.get());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size().width, 0.5);
    EXPECT_EQ(result->size().height, 1);
    // 0.5 × 1 points at scale 2 is one pixel by two. This orientation shows the bitmap turned a
    // quarter clockwise, which brings the left, red pixel to the top.
    auto pixels = uitest::pixelsOf(result.get());
    ASSERT_EQ(pixels.width, 1u);
    EXPECT_EQ(pixels.at(0, 0), kRed);   // shown top
    EXPECT_EQ(pixels.at(0, 1), kBlue);  // shown bottom
}

TEST_F(ImageTransforms, RemoveWhiteOfAnUnmaskableBitmapIsTransparent) {
    // A bitmap without colour cannot be masked by colour. The answer is still an image and not
    // null, but nothing is drawn in it, even though every alpha byte here is 255.
    auto alphaOnly = uitest::imageOf(
        cgtest::makeImage(2, 2, {255, 255, 255, 255}, kCGImageAlphaOnly, nullptr, 8));
    auto result = removeWhiteColor(alphaOnly.get());
    ASSERT_TRUE(result);
    EXPECT_EQ(uitest::pixelsOf(result.get()).at(1, 1), kClear);
}

TEST_F(ImageTransforms, RoundedCornersAndTheWindowsScale) {
    auto image = uniform(100, 100, kGreen);
    // A radius of 0 gives back the same object, without a redraw at the screen's scale.
    EXPECT_EQ(roundedImageWithRadius(image.get(), 0).get(), image.get());

    // Without a window the main screen's scale is used (the device's lookup would fail).
    ASSERT_EQ(UIApplication::sharedApplication()->windows()->count(), 0u);
    auto rounded = roundedImageWithRadius(image.get(), 10);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->scale(), 2);
    auto pixels = uitest::pixelsOf(rounded.get());
    ASSERT_EQ(pixels.width, 200u);
    // The radius of 10 points is 20 pixels here, so the top left arc is centred on (20, 20). The
    // centre of pixel (3, 3) lies about 23.3 pixels from it, outside the arc.
    for (auto [x, y] :
         {std::pair<std::size_t, std::size_t>{0, 0}, {199, 0}, {0, 199}, {199, 199}, {3, 3}})
        EXPECT_EQ(pixels.at(x, y), kClear) << x << "," << y;
    // Pixel (8, 8) lies about 16.3 pixels from the same centre, inside the arc. The points halfway
    // along the edges show that only the corners are cut.
    for (auto [x, y] : {std::pair<std::size_t, std::size_t>{100, 100},
                        {100, 0},
                        {0, 100},
                        {199, 100},
                        {100, 199},
                        {20, 20},
                        {8, 8}})
        EXPECT_EQ(pixels.at(x, y), kGreen) << x << "," << y;

    // With a window, the scale of the screen that shows the first one.
    auto screen = objc::make<UIScreen>();
    // Differs from the main screen's 2, so a scale of 3 in the result can only come from the
    // window's screen.
    screen->setScale(3);
    auto window = objc::make<UIWindow>();
    window->setScreen(screen.get());
    window->makeKeyAndVisible();
    auto onWindow = roundedImageWithRadius(image.get(), 10);
    // Removed before the assertions, because a failed ASSERT leaves the test at once and the
    // window would then set the scale for later tests.
    UIApplication::sharedApplication()->removeWindow(window.get());
    ASSERT_TRUE(onWindow);
    EXPECT_EQ(onWindow->scale(), 3);
    EXPECT_EQ(CGImageGetWidth(onWindow->CGImage()), 300u);
}

// A radius that is no number used to reach cairo's arc, which stopped the process on it.
TEST_F(ImageTransforms, RoundedWithARadiusThatIsNoNumberIsTheReceiver) {
    auto image = uniform(4, 4, kGreen);
    // Both signs are tried, and the receiver itself has to come back, as for a radius of 0.
    for (CGFloat radius :
         {std::numeric_limits<CGFloat>::quiet_NaN(), -std::numeric_limits<CGFloat>::quiet_NaN()})
        EXPECT_EQ(roundedImageWithRadius(image.get(), radius).get(), image.get());
}

// A tiny radius rounds nothing that can be seen off: every pixel, the corners' included, shows
// the receiver (the limits on huge geometry in the drawing context once left it transparent).
TEST_F(ImageTransforms, RoundedWithATinyRadiusKeepsThePicture) {
    auto image = uniform(10, 10, kGreen);
    for (CGFloat radius :
         {1e-101, -1e-101, 1e-300, std::numeric_limits<CGFloat>::denorm_min(), 1e-20, 1e-5}) {
        auto rounded = roundedImageWithRadius(image.get(), radius);
        ASSERT_TRUE(rounded) << radius;
        auto pixels = uitest::pixelsOf(rounded.get());
        // The source is 10 pixels wide at scale 1, so 20 pixels show that the picture was redrawn
        // and not simply handed back.
        ASSERT_EQ(pixels.width, 20u);
        for (std::size_t y = 0; y < 20; ++y)
            for (std::size_t x = 0; x < 20; ++x)
                ASSERT_EQ(pixels.at(x, y), kGreen) << radius << " at " << x << "," << y;
    }
}

TEST_F(ImageTransforms, ScaledToSizeStretchesOneAxis) {
    auto image =
        imageFrom(100, 100, [](std::size_t x, std::size_t) { return x < 50 ? kRed : kBlue; });
    auto scaled = scaledToSize(image.get(), CGSizeMake(200, 100));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->scale(), 2);
    auto pixels = uitest::pixelsOf(scaled.get());
    ASSERT_EQ(pixels.width, 400u);
    ASSERT_EQ(pixels.height, 200u);
    // The border between the colours moves from pixel 50 to 200, since 100 pixels become 200
    // points or 400 pixels. Samples keep about 5 pixels away from it, where scaling may blend the
    // two; the three rows show that the height is filled too.
    for (std::size_t y : {0u, 100u, 199u}) {
        EXPECT_EQ(pixels.at(0, y), kRed);
        EXPECT_EQ(pixels.at(195, y), kRed);
        EXPECT_EQ(pixels.at(205, y), kBlue);
        EXPECT_EQ(pixels.at(399, y), kBlue);
    }
}

TEST_F(ImageTransforms, TintMakesASilhouetteAndMixesByAlpha) {
    // At the screen's scale, so that pixels map one for one.
    auto icon = imageFrom(
        4, 4,
        [](std::size_t x, std::size_t y) {
            // Row 0 is clear and row 3 is not, so a result drawn upside down would fail.
            return x >= 1 && x <= 2 && y >= 1 && y <= 3 ? kBlue : kClear;
        },
        2);
    auto silhouette =
        uitest::pixelsOf(imageWithTint(icon.get(), UIColor::colorWithRed(1, 0, 0, 1).get()).get());
    ASSERT_EQ(silhouette.width, 4u);
    // The tint replaces the colour and the icon's alpha decides where it shows: blue pixels turn
    // red and clear ones stay clear.
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x)
            EXPECT_EQ(silhouette.at(x, y), (x >= 1 && x <= 2 && y >= 1 ? kRed : kClear))
                << x << "," << y;

    // An opaque picture whose top row differs from its bottom: the tint covers it whole,
    // the right way up.
    auto opaque = imageFrom(
        4, 4, [](std::size_t, std::size_t y) { return y < 2 ? kBlue : kGreen; }, 2);
    auto solid = uitest::pixelsOf(
        imageWithTint(opaque.get(), UIColor::colorWithRed(1, 0, 0, 1).get()).get());
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(solid.at(x, y), kRed) << x << "," << y;

    auto mixed = uitest::pixelsOf(
        imageWithTint(opaque.get(), UIColor::colorWithRed(1, 0, 0, 0.5).get()).get());
    // One pixel from each half: blue must still be above green, so a flipped drawing would swap
    // the two results.
    const Pixel top = mixed.at(1, 0), bottom = mixed.at(1, 3);
    // Half red over blue gives 0.5 × 255 = 127.5 for both bytes, and the tolerance of 1 allows
    // rounding either way. Alpha stays 255, because the picture beneath is opaque.
    EXPECT_NEAR(top[0], 127.5, 1);
    EXPECT_EQ(top[1], 0);
    EXPECT_NEAR(top[2], 127.5, 1);
    EXPECT_EQ(top[3], 255);
    EXPECT_NEAR(bottom[0], 127.5, 1);
    EXPECT_NEAR(bottom[1], 127.5, 1);
}

TEST_F(ImageTransforms, ZeroAndUnusableSizesAnswerNone) {
    // One pixel divided by a scale of 1e-300 gives the size in the note, far more than can be
    // drawn.
    auto empty = uitest::imageOf(cgtest::uniformImage(1, 1, kRed), 1e-300);  // 1e300 points wide
    auto image = uniform(4, 4, kRed);
    // One zero side is enough for a null answer, even with a usable height.
    EXPECT_FALSE(scaledToSize(image.get(), CGSizeMake(0, 10)));
    EXPECT_FALSE(scaledToSize(image.get(), CGSizeMake(1e12, 1e12)));
    EXPECT_FALSE(removeWhiteColor(empty.get()));
    EXPECT_FALSE(roundedImageWithRadius(empty.get(), 5));
    EXPECT_FALSE(imageWithTint(empty.get(), UIColor::redColor().get()));
    EXPECT_FALSE(removeWhiteColor(nullptr));
}
