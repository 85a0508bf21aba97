/*
 * Exercises colour objects through the C-style create, get, retain and release calls. Raw
 * component arrays go in with a colour space, and the tests read back the components, alpha, space
 * and equality. The space decides how many values are taken from the array, with alpha as the last
 * one. Smart pointers release most objects, while the lifetime test counts references by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/coregraphics/CGColor.h"

namespace {

std::vector<CGFloat> componentsOf(CGColorRef color) {
    // The pointer is borrowed from the colour, so the values are copied out while the caller still
    // holds it.
    const CGFloat* first = CGColorGetComponents(color);
    return {first, first + CGColorGetNumberOfComponents(color)};
}

TEST(CGColor, ComponentsAreKeptUnclampedWithAlphaLast) {
    CGColorSpacePtr rgb(CGColorSpaceCreateDeviceRGB());
    const CGFloat raw[] = {1.5, -0.25, 0.1, 0.3};
    CGColorPtr color(CGColorCreate(rgb.get(), raw));
    ASSERT_TRUE(color);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(color.get())), kCGColorSpaceModelRGB);
    EXPECT_EQ(componentsOf(color.get()), (std::vector<CGFloat>{1.5, -0.25, 0.1, 0.3}));
    EXPECT_EQ(CGColorGetAlpha(color.get()), 0.3);
}

TEST(CGColor, ComponentCountFollowsTheSpace) {
    struct Case {
        CGColorSpaceRef (*create)();
        std::size_t colorComponents;
    };
    // Counts include alpha: RGB is 3 + 1, grey 1 + 1, and a pattern without a base space has alpha
    // alone, so its alpha is raw[0], 0.1.
    const Case cases[] = {
        {CGColorSpaceCreateDeviceRGB, 4},
        {CGColorSpaceCreateDeviceGray, 2},
        {[] { return CGColorSpaceCreatePattern(nullptr); }, 1},
    };
    const CGFloat raw[] = {0.1, 0.2, 0.3, 0.4};
    for (const Case& c : cases) {
        CGColorSpacePtr space(c.create());
        CGColorPtr color(CGColorCreate(space.get(), raw));
        EXPECT_EQ(CGColorGetNumberOfComponents(color.get()), c.colorComponents);
        EXPECT_EQ(CGColorGetAlpha(color.get()), raw[c.colorComponents - 1]) << "alpha is last";
    }
}

TEST(CGColor, TheColourKeepsItsSpaceAliveAndRetainsBalance) {
    // A plain reference, because the colour must outlive the block that releases its space.
    CGColorRef color;
    {
        CGColorSpacePtr grey(CGColorSpaceCreateDeviceGray());
        const CGFloat raw[] = {0.5, 1};
        color = CGColorCreate(grey.get(), raw);
    }
    // The caller has given its space back; the colour holds a reference of its own.
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(color)), kCGColorSpaceModelMonochrome);
    EXPECT_EQ(CGColorRetain(color), color);
    CGColorRelease(color);
    EXPECT_EQ(CGColorGetComponents(color)[0], 0.5) << "one reference is still held";
    // Gives up the reference from the create call; the release above only balanced the retain.
    CGColorRelease(color);
}

TEST(CGColor, NoneIsAnsweredWithNothing) {
    const CGFloat raw[] = {0, 0, 0, 1};
    EXPECT_EQ(CGColorCreate(nullptr, raw), nullptr);
    EXPECT_EQ(CGColorGetNumberOfComponents(nullptr), 0u);
    EXPECT_EQ(CGColorGetComponents(nullptr), nullptr);
    EXPECT_EQ(CGColorGetColorSpace(nullptr), nullptr);
    EXPECT_EQ(CGColorSpaceGetModel(nullptr), kCGColorSpaceModelUnknown);
}

TEST(CGColor, EqualityComparesModelAndComponents) {
    CGColorSpacePtr rgb(CGColorSpaceCreateDeviceRGB());
    CGColorSpacePtr otherRgb(CGColorSpaceCreateDeviceRGB());
    CGColorSpacePtr grey(CGColorSpaceCreateDeviceGray());
    const CGFloat a[] = {0.5, 1, 0.5, 1};
    const CGFloat b[] = {0.5, 1, 0.5, 0.9};
    CGColorPtr first(CGColorCreate(rgb.get(), a));
    CGColorPtr same(CGColorCreate(otherRgb.get(), a));
    CGColorPtr otherAlpha(CGColorCreate(rgb.get(), b));
    // Grey takes just {0.5, 1} from the array, equal to the first two RGB values, so comparing
    // only the shared prefix would wrongly match.
    CGColorPtr greyOfSamePrefix(CGColorCreate(grey.get(), a));
    EXPECT_TRUE(CGColorEqualToColor(first.get(), same.get()));
    EXPECT_FALSE(CGColorEqualToColor(first.get(), otherAlpha.get()));
    EXPECT_FALSE(CGColorEqualToColor(first.get(), greyOfSamePrefix.get()));
    EXPECT_FALSE(CGColorEqualToColor(first.get(), nullptr));
}

}  // namespace
