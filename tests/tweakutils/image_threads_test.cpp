// The image utilities keep no state: on several threads at once, each thread with its own
// image surfaces, every call gives the answer it gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/uikit/UIGraphics.h"
#include "tests/tweakutils/image_test_support.h"
#include "tweakutils/UIColor+Kestrane.h"
#include "tweakutils/UIImage+Color.h"

using namespace tweakutils::testing;

TEST(ImageThreads, ConcurrentCallsGiveTheSameAnswers) {
    // x * 12 peaks at 228 and y * 20 at 220, so neither channel wraps and each pixel has a colour
    // of its own.
    auto image = imageFrom(20, 12, [](std::size_t x, std::size_t y) {
        return cgtest::Pixel{static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 20),
                             90, 255};
    });
    auto tint = UIColor::colorWithRed(0, 1, 0, 0.5);
    // The reference answers are all taken before the first thread starts, so they are what the
    // calls give alone.
    const auto colours = sharesOf(UIColorKestrane::mainColoursInImage(image.get(), 1).get());
    auto tinted =
        UIImagePNGRepresentation(UIImageColor::imageWithTint(image.get(), tint.get()).get());
    auto rounded =
        UIImagePNGRepresentation(UIImageColor::roundedImageWithRadius(image.get(), 3).get());
    ASSERT_TRUE(tinted && rounded);

    std::vector<std::thread> threads;
    // The threads only count, and the one expectation is checked after the join; the counter is
    // atomic because six threads may add to it at once.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                if (sharesOf(UIColorKestrane::mainColoursInImage(image.get(), 1).get()) != colours)
                    ++mismatches;
                auto mine = UIImagePNGRepresentation(
                    UIImageColor::imageWithTint(image.get(), tint.get()).get());
                if (!mine || !mine->isEqual(tinted.get())) ++mismatches;
                auto round = UIImagePNGRepresentation(
                    UIImageColor::roundedImageWithRadius(image.get(), 3).get());
                if (!round || !round->isEqual(rounded.get())) ++mismatches;
                // A context still current here would be one that a call above pushed on this
                // thread and did not pop.
                if (UIGraphicsGetCurrentContext() != nullptr) ++mismatches;
            }
        });
    // The threads hold the locals above by reference, so they must end before the test returns.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
