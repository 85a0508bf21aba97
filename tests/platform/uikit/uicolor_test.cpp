/*
 * Checks how colours are stored, converted, compared and described. A colour is one of three
 * kinds, RGB, grey or pattern, and its raw components differ in number with the kind, alpha being
 * the last. The tests look at a colour from two sides: its raw CGColor components and model, and
 * the getters that convert it to RGB, white or HSB form. One table of RGB and HSB pairs serves the
 * conversion in both directions.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIColor.h"

namespace {

// Negative and far from the expected results, so an output that was left unwritten stands out in a
// comparison.
constexpr CGFloat kUntouched = -7;  // an output no request should write when it fails

// Copies the components out, with the count taken from the colour itself: four for RGB, two for
// grey, one for a pattern. The copy does not depend on how long the colour lives.
std::vector<CGFloat> rawComponents(const UIColor* color) {
    const CGFloat* first = CGColorGetComponents(color->CGColor());
    return {first, first + CGColorGetNumberOfComponents(color->CGColor())};
}

CGColorSpaceModel modelOf(const UIColor* color) {
    return CGColorSpaceGetModel(CGColorGetColorSpace(color->CGColor()));
}

TEST(UIColor, RGBComponentsAreStoredUnchangedAndUnclamped) {
    // The factory and the initialiser must agree. Values beyond 0 to 1 are used because clamping
    // would turn 1.5 into 1 and -0.25 into 0, and the comparisons are exact because nothing should
    // be converted on the way.
    for (auto color : {UIColor::colorWithRed(1.5, -0.25, 0.1, 0.3),
                       objc::make<UIColor>()->initWithRed(1.5, -0.25, 0.1, 0.3)}) {
        CGFloat r = 0, g = 0, b = 0, a = 0;
        ASSERT_TRUE(color->getRed(&r, &g, &b, &a));
        EXPECT_EQ(r, 1.5);
        EXPECT_EQ(g, -0.25);
        EXPECT_EQ(b, 0.1);
        EXPECT_EQ(a, 0.3);
        EXPECT_EQ(modelOf(color), kCGColorSpaceModelRGB);
        EXPECT_EQ(rawComponents(color), (std::vector<CGFloat>{1.5, -0.25, 0.1, 0.3}));
    }
}

TEST(UIColor, BlackAndWhiteAreGreyColoursOfTwoComponents) {
    struct Case {
        objc::Ref<UIColor> color;
        CGFloat white;
    };
    for (const Case& c : {Case{UIColor::blackColor(), 0}, Case{UIColor::whiteColor(), 1}}) {
        EXPECT_EQ(modelOf(c.color), kCGColorSpaceModelMonochrome);
        EXPECT_EQ(rawComponents(c.color), (std::vector<CGFloat>{c.white, 1}));
        CGFloat r = kUntouched, g = kUntouched, b = kUntouched, a = kUntouched;
        ASSERT_TRUE(c.color->getRed(&r, &g, &b, &a)) << "a grey colour gives its RGB form";
        EXPECT_EQ(r, c.white);
        EXPECT_EQ(g, c.white);
        EXPECT_EQ(b, c.white);
        EXPECT_EQ(a, 1);
        CGFloat h = kUntouched, s = kUntouched, v = kUntouched;
        // Any grey has equal channels, so hue and saturation are 0 and brightness is the white
        // value. The null alpha shows that an unwanted output may be left out.
        ASSERT_TRUE(c.color->getHue(&h, &s, &v, nullptr));
        EXPECT_EQ(h, 0);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(v, c.white);
    }
}

TEST(UIColor, RGBColourGivesItsLumaAsGrey) {
    CGFloat white = kUntouched, alpha = kUntouched;
    ASSERT_TRUE(UIColor::colorWithRed(1, 1, 0, 0.5)->getWhite(&white, &alpha));
    // The luma weights are 0.299, 0.587 and 0.114, so full red and green without blue give 0.299 +
    // 0.587 = 0.886; a plain average would give about 0.667.
    EXPECT_DOUBLE_EQ(white, 0.886);
    EXPECT_EQ(alpha, 0.5);
}

TEST(UIColor, PatternColourRefusesEveryFormAndLeavesOutputsAlone) {
    auto image = NSString::string("stands for an image");
    auto pattern = UIColor::colorWithPatternImage(image);
    EXPECT_EQ(pattern->patternImage(), image.get());
    // The three requests share this array, so a stray write by any of them is caught by the one
    // loop after them.
    CGFloat out[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_FALSE(pattern->getRed(&out[0], &out[1], &out[2], &out[3]));
    EXPECT_FALSE(pattern->getWhite(&out[0], &out[1]));
    EXPECT_FALSE(pattern->getHue(&out[0], &out[1], &out[2], &out[3]));
    for (CGFloat value : out) EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(modelOf(pattern), kCGColorSpaceModelPattern);
    EXPECT_EQ(rawComponents(pattern), (std::vector<CGFloat>{1})) << "alpha alone";
}

// Hue is a fraction of a full turn, so pure green, a third of the way round, is 2/6.
struct HSBCase {
    CGFloat red, green, blue;
    CGFloat hue, saturation, brightness;
};

// For 0.2, 0.4, 0.6 the largest channel is blue and the spread is 0.4. The hue is (4 + (0.2 − 0.4)
// / 0.4) / 6 = 3.5 / 6 = 7/12, the saturation 0.4 / 0.6 = 2/3 and the brightness 0.6. Greys have
// no spread and black has no maximum to divide by, so their undefined parts are fixed at 0.
const HSBCase kHSBCases[] = {
    {1, 0, 0, 0, 1, 1},
    {1, 1, 0, 1.0 / 6, 1, 1},
    {0, 1, 0, 2.0 / 6, 1, 1},
    {0, 1, 1, 3.0 / 6, 1, 1},
    {0, 0, 1, 4.0 / 6, 1, 1},
    {1, 0, 1, 5.0 / 6, 1, 1},
    {0.2, 0.4, 0.6, 7.0 / 12, 2.0 / 3, 0.6},
    {0.5, 0.25, 0.25, 0, 0.5, 0.5},
    {0.3, 0.3, 0.3, 0, 0, 0.3},
    {0, 0, 0, 0, 0, 0},
};

TEST(UIColor, HSBFormIsTheHexconeModel) {
    for (const HSBCase& c : kHSBCases) {
        SCOPED_TRACE(testing::Message() << c.red << " " << c.green << " " << c.blue);
        CGFloat h = kUntouched, s = kUntouched, v = kUntouched, a = kUntouched;
        ASSERT_TRUE(UIColor::colorWithRed(c.red, c.green, c.blue, 0.4)->getHue(&h, &s, &v, &a));
        // The conversion divides, so rounding is allowed for; alpha takes no part in it and must
        // come back exactly.
        EXPECT_NEAR(h, c.hue, 1e-12);
        EXPECT_NEAR(s, c.saturation, 1e-12);
        EXPECT_NEAR(v, c.brightness, 1e-12);
        EXPECT_EQ(a, 0.4);
    }
}

TEST(UIColor, ColourFromHSBInvertsTheHSBForm) {
    for (const HSBCase& c : kHSBCases) {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.saturation << " " << c.brightness);
        auto color = UIColor::colorWithHue(c.hue, c.saturation, c.brightness, 0.4);
        // Even the rows with saturation 0 must give an RGB colour here, not a grey one.
        EXPECT_EQ(modelOf(color), kCGColorSpaceModelRGB);
        CGFloat r = kUntouched, g = kUntouched, b = kUntouched, a = kUntouched;
        ASSERT_TRUE(color->getRed(&r, &g, &b, &a));
        EXPECT_NEAR(r, c.red, 1e-12);
        EXPECT_NEAR(g, c.green, 1e-12);
        EXPECT_NEAR(b, c.blue, 1e-12);
        EXPECT_EQ(a, 0.4);
    }
}

TEST(UIColor, HueWrapsAtAFullTurn) {
    CGFloat r = kUntouched, g = kUntouched, b = kUntouched;
    // A hue of 1 is the same red as 0. Split into six sectors it would fall into a seventh, so it
    // has to wrap round to the first.
    ASSERT_TRUE(UIColor::colorWithHue(1.0, 1, 1, 1)->getRed(&r, &g, &b, nullptr));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

TEST(UIColor, AlphaComponentKeepsTheKind) {
    // Replacing alpha must not turn one kind into another: the grey keeps two components, the RGB
    // colour four, and the pattern one, along with its image.
    auto grey = UIColor::whiteColor()->colorWithAlphaComponent(0.25);
    EXPECT_EQ(rawComponents(grey), (std::vector<CGFloat>{1, 0.25}));
    auto rgb = UIColor::redColor()->colorWithAlphaComponent(0.25);
    EXPECT_EQ(rawComponents(rgb), (std::vector<CGFloat>{1, 0, 0, 0.25}));
    auto image = NSString::string("image");
    auto pattern = UIColor::colorWithPatternImage(image)->colorWithAlphaComponent(0.25);
    EXPECT_EQ(rawComponents(pattern), (std::vector<CGFloat>{0.25}));
    EXPECT_EQ(pattern->patternImage(), image.get());
}

TEST(UIColor, EqualityIsKindAndComponents) {
    EXPECT_TRUE(UIColor::colorWithRed(1, 0, 0, 1)->isEqual(UIColor::redColor()));
    // Equal objects must have equal hashes, or a hashed collection could miss a colour it already
    // holds.
    EXPECT_EQ(UIColor::colorWithRed(1, 0, 0, 1)->hash(), UIColor::redColor()->hash());
    EXPECT_FALSE(UIColor::colorWithRed(1, 1, 1, 1)->isEqual(UIColor::whiteColor()))
        << "an RGB white is not the grey white";
    EXPECT_FALSE(UIColor::redColor()->isEqual(UIColor::redColor()->colorWithAlphaComponent(0.5)));
    EXPECT_EQ(objc::describe(UIColor::redColor()), "UIExtendedSRGBColorSpace 1 0 0 1");
    EXPECT_EQ(objc::describe(UIColor::whiteColor()), "UIExtendedGrayColorSpace 1 1");
}

TEST(UIColor, IsARuntimeClass) {
    EXPECT_EQ(objc_getClass("UIColor"), UIColor::staticClass());
    // Creates the object through the runtime without calling an initialiser, so it shows the state
    // that a bare allocation starts in.
    auto made = objc::createInstance(UIColor::staticClass());
    auto* color = objc::cast<UIColor>(made.get());
    ASSERT_NE(color, nullptr);
    EXPECT_TRUE(color->isEqual(UIColor::clearColor())) << "an uninitialised colour is clear";
}

}  // namespace
