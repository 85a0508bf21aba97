/*
 * Checks drawing into image contexts, mostly by the exact pixels that come out. A typical test
 * begins a context, draws, takes the current image, ends the context and then reads the image back
 * through pixelsOf. The contexts form a stack for each thread, so every begin needs its end, even
 * when the size was unusable. The main screen's scale is shared between tests, which is why the
 * fixture sets it anew before each one. The last test leaves drawing aside and follows a window
 * through the shared application's list.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/image_fixture.h"

using cgtest::makeImage;
using cgtest::Pixel;
using uitest::imageOf;
using uitest::pixelsOf;

// Compared with premultiplied canvas pixels, so a fully transparent pixel has zero in its colour
// bytes too, whatever colour was drawn.
constexpr Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255},
    kWhite{255, 255, 255, 255}, kClear{0, 0, 0, 0};

class ImageSurface : public ::testing::Test {
  protected:
    // The main screen outlives a test and one test leaves its scale at 3, so the value is set here
    // rather than assumed.
    void SetUp() override { UIScreen::mainScreen()->setScale(2); }
};

TEST_F(ImageSurface, PixelsArePointsTimesScaleAndScaleZeroIsTheScreens) {
    struct Case {
        CGSize size;
        CGFloat scale;
        std::size_t width, height;
        CGFloat imageScale;
    };
    // Scale 0 takes the screen's 2, so 10×20 points become 20×40 pixels and the image reports
    // scale 2. A fractional pixel count rounds up: 2.5 points at scale 2 are exactly 5 pixels, but
    // 1.2 points at scale 1 need 2.
    for (const Case& c : {Case{{10, 20}, 1, 10, 20, 1}, Case{{10, 20}, 0, 20, 40, 2},
                          Case{{2.5, 1}, 2, 5, 2, 2}, Case{{1.2, 1}, 1, 2, 1, 1}}) {
        UIGraphicsBeginImageContextWithOptions(c.size, false, c.scale);
        // The image is taken while its context is still current; it must stay readable after the
        // context has ended.
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(image);
        EXPECT_EQ(CGImageGetWidth(image->CGImage()), c.width);
        EXPECT_EQ(CGImageGetHeight(image->CGImage()), c.height);
        EXPECT_EQ(image->scale(), c.imageScale);
        EXPECT_EQ(pixelsOf(image.get()).at(0, 0), kClear);  // transparent at first
    }
    // Scale 0 must read the screen at the time of the call: one point is now 3 pixels, not the 2
    // that SetUp chose.
    UIScreen::mainScreen()->setScale(3);
    UIGraphicsBeginImageContextWithOptions({1, 1}, false, 0);
    EXPECT_EQ(CGBitmapContextGetWidth(UIGraphicsGetCurrentContext()), 3u);
    UIGraphicsEndImageContext();
    UIScreen::mainScreen()->setScale(-1);  // ignored
    EXPECT_EQ(UIScreen::mainScreen()->scale(), 3);
}

TEST_F(ImageSurface, UserSpaceIsTopLeftInPoints) {
    UIGraphicsBeginImageContextWithOptions({2, 2}, false, 2);
    UIColor::colorWithRed(1, 0, 0, 1)->setFill();
    // The surface is 4×4 pixels and the fill covers columns and rows 0 and 1. The pixels at (2, 0)
    // and (0, 2) are the first ones outside; with the origin at the bottom left, the fill would
    // land on rows 2 and 3 instead.
    UIRectFill(CGRectMake(0, 0, 1, 1));  // the top-left point: 2×2 pixels
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto pixels = pixelsOf(image.get());
    EXPECT_EQ(pixels.at(0, 0), kRed);
    EXPECT_EQ(pixels.at(1, 1), kRed);
    EXPECT_EQ(pixels.at(2, 0), kClear);
    EXPECT_EQ(pixels.at(0, 2), kClear);
}

TEST_F(ImageSurface, StackNestsAndAnUnusableSizeBeginsAnEmptySurface) {
    UIGraphicsBeginImageContext({4, 4});
    CGContextRef outer = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(outer);
    // A zero side, a negative side, a side too long for a surface, sides far beyond any integer
    // type, and a NaN, which makes every ordered comparison false and so slips past a plain "less
    // than" check.
    for (CGSize bad : {CGSize{0, 4}, CGSize{4, -1}, CGSize{40000, 1}, CGSize{1e300, 1e300},
                       CGSize{std::nan(""), 1}}) {
        // The unusable size still pushes an entry, one without a context. If it pushed nothing,
        // the matching end below would pop the outer context, and the caller's drawing would go
        // astray.
        UIGraphicsBeginImageContextWithOptions(bad, false, 1);
        EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
        EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
        UIRectFill(CGRectMake(0, 0, 1, 1));  // nothing to fill, no crash
        UIGraphicsEndImageContext();
        EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    }
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    UIGraphicsEndImageContext();  // none left: nothing happens
}

TEST_F(ImageSurface, EachThreadHasItsOwnStack) {
    UIGraphicsBeginImageContext({1, 1});
    CGContextRef mine = UIGraphicsGetCurrentContext();
    // Starts as a non-null value, so the null seen afterwards must have been written by the other
    // thread.
    CGContextRef seenThere = mine;
    std::thread([&] { seenThere = UIGraphicsGetCurrentContext(); }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), mine);
    UIGraphicsEndImageContext();
}

TEST_F(ImageSurface, FillUsingCopyReplacesPixels) {
    UIGraphicsBeginImageContext({1, 1});
    UIColor::colorWithRed(0, 0, 1, 1)->setFill();
    UIRectFill(CGRectMake(0, 0, 1, 1));
    UIColor::colorWithRed(1, 0, 0, 0.0)->setFill();
    // Normal blending gives source + destination × (1 − alpha). With alpha 0 the source adds
    // nothing and the blue stays whole.
    UIRectFillUsingBlendMode(CGRectMake(0, 0, 1, 1), kCGBlendModeNormal);  // clear over: no change
    // Taken between the two fills: it must keep the blue although the same context is cleared
    // afterwards, so an image may not share later changes to the surface.
    auto kept = UIGraphicsGetImageFromCurrentImageContext();
    UIRectFillUsingBlendMode(CGRectMake(0, 0, 1, 1), kCGBlendModeCopy);  // replaces with clear
    auto replaced = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(pixelsOf(kept.get()).at(0, 0), kBlue);
    EXPECT_EQ(pixelsOf(replaced.get()).at(0, 0), kClear);
}

// A 2×1 bitmap, red then blue, shown in each orientation into its oriented size.
TEST_F(ImageSurface, DrawInRectAppliesTheOrientation) {
    auto bitmap = makeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    struct Case {
        UIImageOrientation orientation;
        CGSize size;
        Pixel first, second;  // top-left pixel, then the pixel right of it or below it
    };
    // Right turns the picture clockwise, which brings the left pixel, red, to the top; Left brings
    // blue there. A bitmap one pixel high cannot show an upside-down flip, so the two orientations
    // left out here are told apart by the next test.
    for (const Case& c : {Case{UIImageOrientationUp, {2, 1}, kRed, kBlue},
                          Case{UIImageOrientationDown, {2, 1}, kBlue, kRed},
                          Case{UIImageOrientationUpMirrored, {2, 1}, kBlue, kRed},
                          Case{UIImageOrientationRight, {1, 2}, kRed, kBlue},
                          Case{UIImageOrientationLeft, {1, 2}, kBlue, kRed},
                          Case{UIImageOrientationRightMirrored, {1, 2}, kBlue, kRed}}) {
        auto image = imageOf(bitmap, 1, c.orientation);
        EXPECT_EQ(image->size().width, c.size.width);
        EXPECT_EQ(image->size().height, c.size.height);
        UIGraphicsBeginImageContextWithOptions(c.size, false, 1);
        image->drawInRect(CGRectMake(0, 0, c.size.width, c.size.height));
        auto drawn = pixelsOf(UIGraphicsGetImageFromCurrentImageContext().get());
        UIGraphicsEndImageContext();
        const bool wide = c.size.width == 2;
        EXPECT_EQ(drawn.at(0, 0), c.first) << c.orientation;
        EXPECT_EQ(wide ? drawn.at(1, 0) : drawn.at(0, 1), c.second) << c.orientation;
    }
}

// A 3×2 bitmap of six distinct pixels in each of the eight orientations: every drawn pixel
// must be the stored pixel the orientation's definition puts there (the EXIF meanings:
// rotations by a quarter turn either way or a half turn, mirrors, transpose and transverse).
TEST_F(ImageSurface, DrawInRectPlacesEveryPixelOfEachOrientation) {
    // Being constexpr, these can be used in the lambdas below without a capture, and a lambda
    // without captures is what converts to the function pointer in Case.
    constexpr std::size_t W = 3, H = 2;
    // Red alone tells the six pixels apart: 20, 60, 100 in the top row and 140, 180, 220 below.
    // Alpha is 255, so premultiplying leaves the colours unchanged.
    auto stored = [](std::size_t x, std::size_t y) {
        return Pixel{static_cast<std::uint8_t>(40 * (y * W + x) + 20),
                     static_cast<std::uint8_t>(200 - 30 * x), static_cast<std::uint8_t>(90 * y),
                     255};
    };
    std::vector<std::uint8_t> bytes;
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x) {
            const Pixel p = stored(x, y);
            bytes.insert(bytes.end(), p.begin(), p.end());
        }
    auto bitmap = makeImage(W, H, std::move(bytes));
    struct Source {
        std::size_t x, y;
    };
    struct Case {
        UIImageOrientation orientation;
        bool turned;  // a quarter turn: the shown image is H wide and W tall
        Source (*from)(std::size_t x, std::size_t y);  // the stored pixel shown at (x, y)
    };
    const Case cases[] = {
        {UIImageOrientationUp, false,
         [](std::size_t x, std::size_t y) {
             return Source{x, y};
         }},
        {UIImageOrientationDown, false,
         [](std::size_t x, std::size_t y) {
             return Source{W - 1 - x, H - 1 - y};
         }},
        {UIImageOrientationUpMirrored, false,
         [](std::size_t x, std::size_t y) {
             return Source{W - 1 - x, y};
         }},
        {UIImageOrientationDownMirrored, false,
         [](std::size_t x, std::size_t y) {
             return Source{x, H - 1 - y};
         }},
        {UIImageOrientationRight, true,
         [](std::size_t x, std::size_t y) {
             // A clockwise quarter turn: the shown (0, 0) is the stored (0, 1), the bottom-left
             // pixel. Here x runs over 0 to 1 and y over 0 to 2, so both results stay inside the
             // 3×2 bitmap.
             return Source{y, H - 1 - x};
         }},
        {UIImageOrientationLeft, true,
         [](std::size_t x, std::size_t y) {
             // A counterclockwise quarter turn: the shown (0, 0) is the stored (2, 0), the
             // top-right pixel.
             return Source{W - 1 - y, x};
         }},
        {UIImageOrientationLeftMirrored, true,
         [](std::size_t x, std::size_t y) {
             return Source{y, x};
         }},
        {UIImageOrientationRightMirrored, true,
         [](std::size_t x, std::size_t y) {
             // Flips across the other diagonal: the shown (0, 0) is the stored (2, 1), the
             // bottom-right pixel.
             return Source{W - 1 - y, H - 1 - x};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::size_t w = c.turned ? H : W, h = c.turned ? W : H;
        auto image = imageOf(bitmap, 1, c.orientation);
        ASSERT_EQ(image->size().width, w);
        ASSERT_EQ(image->size().height, h);
        UIGraphicsBeginImageContextWithOptions(image->size(), false, 1);
        // The rectangle matches the image's own size at scale 1, so pixels map one to one and can
        // be compared exactly.
        image->drawInRect(CGRectMake(0, 0, w, h));
        auto drawn = pixelsOf(UIGraphicsGetImageFromCurrentImageContext().get());
        UIGraphicsEndImageContext();
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const Source s = c.from(x, y);
                EXPECT_EQ(drawn.at(x, y), stored(s.x, s.y)) << "at " << x << "," << y;
            }
    }
}

TEST_F(ImageSurface, DrawInRectStretchesWithTheTopAtMinimumY) {
    auto bitmap = makeImage(1, 2, {0, 255, 0, 255, 255, 255, 255, 255});
    UIGraphicsBeginImageContextWithOptions({4, 8}, false, 1);
    // Each source row is stretched to four pixels wide and two high: green on rows 4 and 5, white
    // on 6 and 7. The checks use the outermost rows, away from the seam where scaling might mix
    // the two, and row 3 just above the rectangle must stay clear.
    imageOf(bitmap)->drawInRect(CGRectMake(0, 4, 4, 4));
    auto drawn = pixelsOf(UIGraphicsGetImageFromCurrentImageContext().get());
    UIGraphicsEndImageContext();
    EXPECT_EQ(drawn.at(0, 3), kClear);
    EXPECT_EQ(drawn.at(0, 4), kGreen);
    EXPECT_EQ(drawn.at(3, 7), kWhite);
}

TEST(Application, WindowsAreShownOnceAndKnowTheirScreen) {
    auto app = UIApplication::sharedApplication();
    auto window = objc::make<UIWindow>();
    EXPECT_EQ(window->screen(), UIScreen::mainScreen());
    // The application is shared, so other windows may already be listed; the counts are compared
    // with this start rather than with fixed numbers.
    const std::size_t before = app->windows()->count();
    window->makeKeyAndVisible();
    window->makeKeyAndVisible();
    EXPECT_EQ(app->windows()->count(), before + 1);
    EXPECT_EQ(app->windows()->objectAtIndex(before), window.get());
    auto other = objc::make<UIScreen>();
    window->setScreen(other.get());
    EXPECT_EQ(window->screen(), other.get());
    // Takes the window out of the shared list again, so that later tests do not meet it.
    app->removeWindow(window.get());
    EXPECT_EQ(app->windows()->count(), before);
}
