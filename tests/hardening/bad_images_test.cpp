// Image sizes at the edges of what a surface holds: a side one past the limit, sides of zero,
// and a pixel count past 32 bits. The transform answers none for them, without taking the
// memory; the widest usable side still works. A bitmap past the limit still gets the true
// answer of every analysis, which reads its bytes, and none from every transform.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIScreen.h"
#include "tests/platform/uikit/image_fixture.h"
#include "tests/tweakutils/image_test_support.h"
#include "tweakutils/UIColor+Kestrane.h"
#include "tweakutils/UIImage+Color.h"

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(BadImages, SurfacesPastTheLimitOrPast32BitsOfBytesAreRefusedUnallocated) {
    UIScreen::mainScreen()->setScale(1);  // sizes in points are then pixels
    auto image = uitest::imageOf(cgtest::uniformImage(2, 2, {255, 0, 0, 255}));
    constexpr auto widest = static_cast<CGFloat>(coregraphics::kMaxSurfaceSide);
    const CGSize refused[] = {
        CGSizeMake(widest + 1, 1), CGSizeMake(1, widest + 1),
        CGSizeMake(1e6, 1e6),  // a pixel count past 32 bits
        CGSizeMake(0, 0),          CGSizeMake(0, 5),
    };
    const long before = peakKilobytes();
    for (CGSize size : refused) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        EXPECT_FALSE(UIImageColor::scaledToSize(image.get(), size));
    }
    EXPECT_LT(peakKilobytes() - before, 256 * 1024) << "a refused surface took its memory";

    auto widestImage = UIImageColor::scaledToSize(image.get(), CGSizeMake(widest, 1));
    ASSERT_TRUE(widestImage);
    EXPECT_EQ(widestImage->size().width, widest);
}

// The light test logs a line per pixel, tens of thousands here: the capture keeps them, the
// test's own output does not.
class StderrSilenced {
  public:
    StderrSilenced() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, STDERR_FILENO), ::close(null);
    }
    ~StderrSilenced() {
        if (saved_ >= 0) ::dup2(saved_, STDERR_FILENO), ::close(saved_);
    }
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

  private:
    int saved_;
};

TEST(BadImages, BitmapsPastTheSurfaceLimitGetTrueAnalysesAndNoTransforms) {
    using namespace tweakutils::testing;
    UIScreen::mainScreen()->setScale(1);
    constexpr std::size_t past = coregraphics::kMaxSurfaceSide + 1;
    struct Case {
        const char* name;
        std::size_t width, height;
        bool secondHalfBlack;
        CGImageAlphaInfo info;
        bool grey;
    };
    const Case cases[] = {
        {"wide white, premultiplied", past, 1, false, kCGImageAlphaPremultipliedLast, false},
        {"tall white, straight alpha", 1, past, false, kCGImageAlphaLast, false},
        {"wide, second half black", past, 1, true, kCGImageAlphaPremultipliedLast, false},
        {"tall grey, second half black", 1, past, true, kCGImageAlphaNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t pixels = c.width * c.height, bytesPerPixel = c.grey ? 1 : 4;
        std::vector<std::uint8_t> bytes(pixels * bytesPerPixel, 255);
        if (c.secondHalfBlack) {
            for (std::size_t i = pixels / 2; i < pixels; ++i)
                for (std::size_t k = 0; k < (c.grey ? 1u : 3u); ++k)
                    bytes[i * bytesPerPixel + k] = 0;
        }
        auto bitmap = cgtest::makeImage(
            c.width, c.height, std::move(bytes), c.info,
            c.grey ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB(),
            bytesPerPixel * 8);
        ASSERT_TRUE(bitmap) << "the platform takes the bitmap";
        auto image = uitest::imageOf(bitmap);

        const bool white = !c.secondHalfBlack;
        EXPECT_EQ(UIColorKestrane::imageIsAllWhite(image.get()), white);
        {
            foundation::LogCapture log;
            StderrSilenced quiet;
            EXPECT_EQ(UIColorKestrane::imageIsLightColor(image.get()), white);
            // Every pixel when all are light; else up to the first black one.
            EXPECT_EQ(log.lines().size(), white ? pixels : pixels / 2 + 1);
        }
        const double grey = white ? 1 : 128 / 255.0;  // the mean of 255 and 0 rounds to 128
        EXPECT_TRUE(near(rgbaOf(UIColorKestrane::averageColorForImage(image.get()).get()),
                         {grey, grey, grey, 1}));
        const auto shares = sharesOf(UIColorKestrane::mainColoursInImage(image.get(), 0).get());
        ASSERT_EQ(shares.size(), white ? 1u : 2u);
        if (white) {
            EXPECT_EQ(shares[0].share, 1.0);
            EXPECT_GE(shares[0].colour.red, 254 / 255.0);
        } else {  // black's triple is formed 8 times per sampled pixel, near-white's once
            EXPECT_TRUE(near(shares[0].colour, {0, 0, 0, 1}));
            EXPECT_FLOAT_EQ(static_cast<float>(shares[0].share), 64.0f / 72.0f);
            EXPECT_GE(shares[1].colour.red, 254 / 255.0);
        }

        // Each transform needs a surface of the bitmap's size, which cannot be made.
        EXPECT_FALSE(UIImageColor::removeWhiteColor(image.get()));
        EXPECT_FALSE(UIImageColor::roundedImageWithRadius(image.get(), 1));
        EXPECT_FALSE(UIImageColor::scaledToSize(image.get(), image->size()));
        EXPECT_FALSE(UIImageColor::imageWithTint(image.get(), UIColor::redColor().get()));
    }
}

}  // namespace
