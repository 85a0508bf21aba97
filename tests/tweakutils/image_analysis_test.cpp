/*
 * Checks the functions that judge an image by its pixels (average colour, light or dark, all
 * white) and those that draw a plain image from a colour. Test images are built from premultiplied
 * RGBA bytes, passed to the function, and the answer is compared as colour components, as log
 * lines or as pixels read back. Where the order of examination matters, a log capture is opened
 * before the call, because the number of lines tells how far the scan went. The drawing tests
 * first set the main screen's scale to 2, so that points and pixels differ.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "tests/tweakutils/image_test_support.h"
#include "tweakutils/UIColor+Kestrane.h"

using namespace tweakutils::testing;
using namespace UIColorKestrane;
using cgtest::Pixel;

TEST(AverageColor, UniformTransparentAndHalfTransparentImages) {
    struct Case {
        objc::Ref<UIImage> image;
        Components expected;
    };
    // Expected colours have the alpha divided out again: a stored red of 128 at alpha 128 is a
    // full red of 1. The null image must still yield a clear colour object, since rgbaOf reports a
    // failure for a null colour.
    const std::vector<Case> cases = {
        {uniform(9, 7, {200, 100, 50, 255}), {200 / 255.0, 100 / 255.0, 50 / 255.0, 1}},
        {uniform(9, 7, {0, 0, 0, 0}), {0, 0, 0, 0}},
        {objc::Ref<UIImage>(), {0, 0, 0, 0}},
        // Premultiplied half-transparent pure red: red stays 1.0 (the device's formula gives
        // 0.25 by multiplying by alpha once more).
        {uniform(4, 4, {128, 0, 0, 128}), {1, 0, 0, 128 / 255.0}},
        // Half opaque red, half clear: the area average is the same half-transparent red.
        {imageFrom(4, 2,
                   [](std::size_t x, std::size_t) {
                       // Red and alpha both average (255 + 0) / 2 = 127.5, stored as 128. Because
                       // they round alike, red divided by alpha stays exactly 1.
                       return x < 2 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 0, 0};
                   }),
         {1, 0, 0, 128 / 255.0}},
        // Exact mean of a mixed opaque image: (0 + 100) / 2 = 50 red, (255 + 0) / 2 → 128 green.
        {imageFrom(2, 1,
                   [](std::size_t x, std::size_t) {
                       return x == 0 ? Pixel{0, 255, 0, 255} : Pixel{100, 0, 0, 255};
                   }),
         {50 / 255.0, 128 / 255.0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(rgbaOf(averageColorForImage(c.image.get()).get()), c.expected));
}

TEST(ImageIsLightColor, ThresholdTransparencyAndEmptyImages) {
    // These two greys enclose the threshold: 179/255 is about 0.702 and counts as light, 178/255
    // is about 0.698 and does not.
    EXPECT_TRUE(imageIsLightColor(uniform(3, 2, {179, 179, 179, 255}).get()));
    EXPECT_FALSE(imageIsLightColor(uniform(3, 2, {178, 178, 178, 255}).get()));
    EXPECT_FALSE(
        imageIsLightColor(imageFrom(3, 1, [](std::size_t x, std::size_t) {
                              // A clear pixel counts as dark, and one is enough to decide against
                              // the two white ones before it.
                              return x == 2 ? Pixel{0, 0, 0, 0} : Pixel{255, 255, 255, 255};
                          }).get()));
    // With no pixel to examine, no dark one is found, so the answer is true.
    EXPECT_TRUE(imageIsLightColor(nullptr));
    EXPECT_TRUE(imageIsLightColor(uniform(0, 0, {}).get()));  // no bitmap at all
}

TEST(ImageIsLightColor, LogsOneLinePerExaminedPixelAndStopsAtTheFirstDark) {
    auto light = uniform(2, 2, {255, 255, 255, 255});
    auto darkFirst = imageFrom(2, 2, [](std::size_t x, std::size_t y) {
        return x == 0 && y == 0 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
    });
    {
        // The inner block ends this capture before the next one starts, so each counts only its
        // own call's lines.
        foundation::LogCapture capture;
        EXPECT_FALSE(imageIsLightColor(darkFirst.get()));
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        // The line starts with the image's own description, and the hexadecimal form puts alpha
        // last.
        EXPECT_EQ(
            lines[0],
            darkFirst->description() +
                " red: 0.000000 green: 0.000000, blue:0.000000 alpha: 1.000000 HEX:#000000FF");
    }
    foundation::LogCapture capture;
    EXPECT_TRUE(imageIsLightColor(light.get()));
    // Nothing stops the scan of a light image, so all 2 x 2 pixels are logged.
    EXPECT_EQ(capture.lines().size(), 4u);
    EXPECT_NE(capture.lines()[3].find("HEX:#FFFFFFFF"), std::string::npos);
}

TEST(ImageIsAllWhite, EveryByteMustBe255) {
    EXPECT_TRUE(imageIsAllWhite(uniform(5, 3, {255, 255, 255, 255}).get()));
    EXPECT_FALSE(imageIsAllWhite(
        imageFrom(5, 3, [](std::size_t x, std::size_t y) {
            // The odd pixel is the last one of the last row, so a scan that ended early would
            // wrongly answer true.
            return x == 4 && y == 2 ? Pixel{254, 254, 254, 254} : Pixel{255, 255, 255, 255};
        }).get()));
    // White with straight alpha 254 is stored premultiplied: not white either.
    auto straight =
        uitest::imageOf(cgtest::makeImage(1, 1, {255, 255, 255, 254}, kCGImageAlphaLast));
    // Premultiplying gives 255 x 254 / 255 = 254, so the colour bytes fall below 255 along with
    // the alpha.
    EXPECT_FALSE(imageIsAllWhite(straight.get()));
    EXPECT_FALSE(imageIsAllWhite(uniform(2, 2, {255, 255, 254, 255}).get()));
    EXPECT_TRUE(imageIsAllWhite(nullptr));
}

TEST(ImageIsAllWhite, GreyImagesAreReadThroughRGB) {
    // The source has one grey byte per pixel and no alpha; both functions must see it as opaque
    // white.
    auto grey = uitest::imageOf(
        cgtest::makeImage(2, 1, {255, 255}, kCGImageAlphaNone, CGColorSpaceCreateDeviceGray(), 8));
    EXPECT_TRUE(imageIsAllWhite(grey.get()));
    EXPECT_TRUE(imageIsLightColor(grey.get()));
}

class ColourImages : public ::testing::Test {
  protected:
    void SetUp() override { UIScreen::mainScreen()->setScale(2); }
};

TEST_F(ColourImages, ImageWithColorFillsTheBoundsThemselves) {
    // At scale 2 the 10 point image is 20 pixels wide. The rectangle keeps its origin of 5 points,
    // or 10 pixels, so only pixels 10 to 19 in each direction are blue and the rest stay clear.
    auto image = imageWithColor(UIColor::colorWithRed(0, 0, 1, 1).get(), CGRectMake(5, 5, 10, 10));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 10);
    EXPECT_EQ(image->scale(), 2);
    auto pixels = uitest::pixelsOf(image.get());
    // Stops here on a wrong width, before the loops index 20 pixels in each row.
    ASSERT_EQ(pixels.width, 20u);
    for (std::size_t y = 0; y < 20; ++y)
        for (std::size_t x = 0; x < 20; ++x)
            EXPECT_EQ(pixels.at(x, y),
                      (x >= 10 && y >= 10 ? Pixel{0, 0, 255, 255} : Pixel{0, 0, 0, 0}))
                << x << "," << y;
    // A rectangle without area gives no image.
    EXPECT_FALSE(imageWithColor(UIColor::redColor().get(), CGRectMake(0, 0, 0, 5)));
}

TEST_F(ColourImages, ThumbnailIsASwatchOfExactPixels) {
    // The size is in pixels: 10 by 20 stays so although the screen's scale is 2. Green 0.5 x 255 =
    // 127.5 is stored as 128.
    auto swatch = thumbnailWithSize(UIColor::colorWithRed(1, 0.5, 0, 1).get(), CGSizeMake(10, 20));
    ASSERT_TRUE(swatch);
    EXPECT_EQ(CGImageGetWidth(swatch->CGImage()), 10u);
    EXPECT_EQ(CGImageGetHeight(swatch->CGImage()), 20u);
    auto pixels = uitest::pixelsOf(swatch.get());
    EXPECT_EQ(pixels.at(0, 0), (Pixel{255, 128, 0, 255}));
    EXPECT_EQ(pixels.at(9, 19), (Pixel{255, 128, 0, 255}));
    EXPECT_FALSE(thumbnailWithSize(UIColor::redColor().get(), CGSizeMake(0, 0)));
    // 1e19 is more than a signed 64-bit integer can hold (about 9.2e18), so the size must be
    // refused before it is used as a pixel count.
    EXPECT_FALSE(thumbnailWithSize(UIColor::redColor().get(), CGSizeMake(1e19, 1e19)));
    EXPECT_FALSE(thumbnailWithSize(nullptr, CGSizeMake(1, 1)));
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);  // no surface left open
}

// Pixels are examined row by row, top row first, left to right: the log holds one line per
// pixel up to the first dark one, and that line is the dark pixel's.
TEST(ImageIsLightColor, StopsAtTheFirstDarkPixelInRowMajorOrder) {
    struct Case {
        std::size_t darkX, darkY;
    };
    constexpr std::size_t w = 4, h = 3;
    // The dark pixels at row ends and starts tell the scan orders apart: (3, 0) gives 4 lines
    // going row by row, but would give 10 going column by column.
    const std::vector<Case> cases = {{0, 0}, {3, 0}, {0, 1}, {2, 1}, {1, 2}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.darkX) + "," + std::to_string(c.darkY));
        auto image = imageFrom(w, h, [&](std::size_t x, std::size_t y) {
            if (x == c.darkX && y == c.darkY) return Pixel{0, 0, 0, 255};
            return Pixel{255, 255, 255, 255};
        });
        foundation::LogCapture capture;
        EXPECT_FALSE(imageIsLightColor(image.get()));
        const auto lines = capture.lines();
        // Full rows above, then the pixels to the left, then the dark one itself: (2, 1) gives 1 x
        // 4 + 2 + 1 = 7 lines.
        ASSERT_EQ(lines.size(), c.darkY * w + c.darkX + 1);
        EXPECT_NE(lines.back().find("HEX:#000000FF"), std::string::npos) << lines.back();
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_NE(lines[i].find("HEX:#FFFFFFFF"), std::string::npos) << lines[i];
    }
}
