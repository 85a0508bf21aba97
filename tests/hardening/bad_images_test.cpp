// Image sizes at the edges of what a surface holds: a side of 32,768 pixels, sides of zero, and
// a pixel count past 32 bits. The transform answers none for them, without taking the memory;
// the widest usable side still works.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/uikit/UIScreen.h"
#include "tests/platform/uikit/image_fixture.h"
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
    const CGSize refused[] = {
        CGSizeMake(32768, 1), CGSizeMake(1, 32768),
        CGSizeMake(1e6, 1e6),  // a pixel count past 32 bits
        CGSizeMake(0, 0),     CGSizeMake(0, 5),
    };
    const long before = peakKilobytes();
    for (CGSize size : refused) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        EXPECT_FALSE(UIImageColor::scaledToSize(image.get(), size));
    }
    EXPECT_LT(peakKilobytes() - before, 256 * 1024) << "a refused surface took its memory";

    auto widest = UIImageColor::scaledToSize(image.get(), CGSizeMake(32767, 1));
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->size().width, 32767);
}

}  // namespace
