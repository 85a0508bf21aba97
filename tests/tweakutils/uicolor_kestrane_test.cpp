/*
 * Checks the colour functions of UIColorKestrane, mostly by running tables of inputs against
 * expected results: hex text in both directions, the light or dark decision, and the colours
 * derived from another colour. The tables go beyond ordinary colours to components outside 0 to 1,
 * values that are no number, and a pattern colour without RGB or HSB form, since the functions
 * answer these differently. Values that must match to the last bit are compared exactly, while
 * results of colour arithmetic are compared with a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "tests/tweakutils/color_test_support.h"
#include "tweakutils/UIColor+Kestrane.h"

namespace {

using namespace UIColorKestrane;
using tweakutils::testing::Components;
using tweakutils::testing::near;
using tweakutils::testing::rgbaOf;

objc::Ref<UIColor> rgb(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1) {
    return UIColor::colorWithRed(r, g, b, a);
}

objc::Ref<UIColor> pattern() {
    return UIColor::colorWithPatternImage(NSString::string("an image"));
}

CGFloat brightnessOf(const UIColor* color) {
    // Starts outside the range of a brightness, so a failed conversion cannot pass for black in
    // the caller's comparison.
    CGFloat brightness = -1;
    EXPECT_TRUE(color->getHue(nullptr, nullptr, &brightness, nullptr));
    return brightness;
}

struct HexCase {
    std::optional<const char*> text;  // nullopt: no text at all
    int red, green, blue;             // the components × 255
};

TEST(UIColorKestrane, ColourFromHexString) {
    // The digits are read as one number and its low 24 bits are used. "FF8000" loses its first F
    // and leaves 0x0F8000, so red is 15; "#FF800080" keeps 0x800080. Reading stops at the first
    // character that is no hex digit, so "#12ab-34" gives 0x0012AB.
    const HexCase cases[] = {
        {"#FF8000", 255, 128, 0},
        {"#ff8000", 255, 128, 0},
        {"FF8000", 15, 128, 0},  // the first character is skipped whatever it is
        {"#F80", 0, 15, 128},    // no short form
        {"#FF800080", 128, 0, 128},
        {"#0x00FF00", 0, 255, 0},
        {"# \n0000FF", 0, 0, 255},
        {"#123456789", 255, 255, 255},  // nine digits saturate to 0xFFFFFFFF
        {"#12ab-34", 0, 0x12, 0xAB},
        {"\U0001F600FF", 0, 0, 0},  // the skipped first unit is half of the emoji
        {"#xyz", 0, 0, 0},
        {"#", 0, 0, 0},
        {"", 0, 0, 0},
        {std::nullopt, 0, 0, 0},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.text.value_or("(no text)"));
        // The temporary string lives until the end of this statement, so the raw pointer stays
        // valid during the call.
        auto color = kx_colorFromHexString(c.text ? NSString::string(*c.text).get() : nullptr);
        ASSERT_TRUE(color);
        // Unreadable or absent text also has to give an RGB black, not a grey one.
        EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(color->CGColor())),
                  kCGColorSpaceModelRGB);
        const Components actual = rgbaOf(color);
        // Exact on purpose: the component has to be the same double as the digit pair divided by
        // 255.0.
        EXPECT_EQ(actual.red, c.red / 255.0);
        EXPECT_EQ(actual.green, c.green / 255.0);
        EXPECT_EQ(actual.blue, c.blue / 255.0);
        EXPECT_EQ(actual.alpha, 1.0);
    }
}

TEST(UIColorKestrane, HexStringFromColour) {
    struct Case {
        objc::Ref<UIColor> color;
        const char* hex;
    };
    const CGFloat notANumber = std::numeric_limits<CGFloat>::quiet_NaN();
    // Each component is multiplied by 255, truncated and written with at least two digits. 0.999
    // gives 254.745 and so FE; 1.5 gives 382, written 17E, which makes the whole text longer than
    // six digits.
    const Case cases[] = {
        {UIColor::whiteColor(), "#FFFFFF"},
        {UIColor::blackColor(), "#000000"},
        {UIColor::colorWithWhite(0.5, 0.2), "#7F7F7F"},
        {rgb(0.5, 0.5, 0.5), "#7F7F7F"},
        {rgb(1, 0, 0, 0.3), "#FF0000"},
        {rgb(1, 0, 0, 0), "#FF0000"},
        {rgb(0.999, 1.0 / 255, 254.999 / 255), "#FE01FE"},
        {rgb(1.5, 0, 0), "#17E0000"},        // as many digits as the value needs
        {rgb(-0.5, 0, 0), "#FFFFFF810000"},  // -127 written as a 32-bit unsigned
        {rgb(notANumber, 1e300, -1e300), "#007FFFFFFF80000000"},  // saturating truncation
        {pattern(), "#000000"},                                   // no form at all counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(objc::describe(c.color));
        auto hex = kx_hexStringFromColor(c.color);
        ASSERT_TRUE(hex);
        EXPECT_EQ(hex->utf8(), c.hex);
    }
    // No colour gives no text, unlike the pattern colour above, which gives "#000000".
    EXPECT_EQ(kx_hexStringFromColor(nullptr), nullptr);
}

TEST(UIColorKestrane, SixDigitHexTextSurvivesTheRoundTrip) {
    // Room for "#", six digits and the final zero; the numbers below never exceed 0xFFFFFF, so the
    // text always fits.
    char text[8];
    // Each step moves the low byte by -3 modulo 256, so about 4100 samples reach every value of
    // it. The risk is in the truncation: if n / 255.0 × 255 came out just below n, the digit would
    // drop by one.
    for (std::uint32_t value = 0; value <= 0xFFFFFF; value += 4093) {
        for (std::uint32_t number : {value, value ^ 0xFF, value | 0xFF0000}) {
            std::snprintf(text, sizeof text, "#%06X", number);
            auto back = kx_hexStringFromColor(kx_colorFromHexString(NSString::string(text)));
            ASSERT_EQ(back->utf8(), text);
        }
    }
}

TEST(UIColorKestrane, LightThresholdIsTheFloatNearestSevenTenths) {
    struct Case {
        objc::Ref<UIColor> color;
        bool light;
    };
    // This is 0.7 rounded to float and widened to double. The value itself counts as light and the
    // next double below it does not, so the comparison includes the threshold.
    const CGFloat threshold = 0.699999988079071;
    // Grey 179 is 0.70196 and grey 178 is 0.69804, one on each side of the threshold. For RGB the
    // components are weighted: red and green together give 0.299 + 0.587 = 0.886. A value that is
    // no number fails the comparison and so counts as dark.
    const Case cases[] = {
        {UIColor::colorWithWhite(179 / 255.0, 1), true},
        {UIColor::colorWithWhite(178 / 255.0, 1), false},
        {rgb(179 / 255.0, 179 / 255.0, 179 / 255.0), true},
        {rgb(178 / 255.0, 178 / 255.0, 178 / 255.0), false},
        {UIColor::colorWithWhite(threshold, 1), true},
        {UIColor::colorWithWhite(std::nextafter(threshold, 0.0), 1), false},
        {rgb(0.7, 0.7, 0.7), true},  // 0.7 in double precision is above the threshold
        {rgb(1, 0, 0), false},       // 0.299
        {rgb(0, 1, 0), false},       // 0.587
        {rgb(1, 1, 0), true},        // 0.886
        {rgb(0, 0, 1, 0), false},
        {rgb(3, 0, 0), true},  // 0.897: raw components, unclamped
        {UIColor::whiteColor(), true},
        {UIColor::blackColor(), false},
        {UIColor::colorWithWhite(std::numeric_limits<CGFloat>::quiet_NaN(), 1), false},
        {pattern(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLightColor(c.color), c.light) << objc::describe(c.color);
    }
}

TEST(UIColorKestrane, LighterColourRaisesBrightnessByThreeTenths) {
    struct Case {
        objc::Ref<UIColor> color;
        CGFloat brightness;
    };
    // Brightness is multiplied by 1.3 and capped at 1, so 0.5 gives 0.65 and 0.8 would give 1.04.
    // A colour whose hex text is #000000 gets 0.078 instead, because multiplying would leave black
    // black: 0.003 × 255 truncates to 0, but 0.004 × 255 = 1.02 gives 1.
    const Case cases[] = {
        {UIColor::blackColor(), 0.078}, {rgb(0, 0, 0, 0.2), 0.078},
        {rgb(0.003, 0.001, 0), 0.078},  // its hex text is #000000 as well
        {rgb(0.004, 0, 0), 0.0052},     // #010000: multiplied as it is
        {rgb(0.5, 0.25, 0.25), 0.65},   {rgb(0.8, 0.4, 0.2), 1.0},
        {UIColor::whiteColor(), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(objc::describe(c.color));
        auto lighter = lighterColor(c.color);
        ASSERT_TRUE(lighter);
        CGFloat hue, saturation, alpha, wantHue, wantSaturation, wantAlpha;
        c.color->getHue(&wantHue, &wantSaturation, nullptr, &wantAlpha);
        // Must succeed before the checks below, which read variables that only this call fills.
        ASSERT_TRUE(lighter->getHue(&hue, &saturation, nullptr, &alpha));
        EXPECT_NEAR(brightnessOf(lighter), c.brightness, 1e-12);
        EXPECT_NEAR(hue, wantHue, 1e-12);
        EXPECT_NEAR(saturation, wantSaturation, 1e-12);
        EXPECT_EQ(alpha, wantAlpha);
    }
    EXPECT_TRUE(near(rgbaOf(lighterColor(UIColor::blackColor())), {0.078, 0.078, 0.078, 1}));
}

TEST(UIColorKestrane, DarkerColourTakesThreeQuartersOfTheBrightness) {
    EXPECT_TRUE(near(rgbaOf(darkerColor(UIColor::whiteColor())), {0.75, 0.75, 0.75, 1}));
    EXPECT_TRUE(near(rgbaOf(darkerColor(UIColor::blackColor())), {0, 0, 0, 1}));
    // Scaling the brightness with hue and saturation fixed scales red, green and blue alike: 0.2 ×
    // 0.75 = 0.15. Alpha is not scaled.
    EXPECT_TRUE(near(rgbaOf(darkerColor(rgb(0.2, 0.4, 0.6, 0.5))), {0.15, 0.3, 0.45, 0.5}));
}

TEST(UIColorKestrane, ColourWithoutHSBFormHasNoLighterOrDarkerColour) {
    // There is no brightness to change, and the answer is null rather than the receiver.
    EXPECT_EQ(lighterColor(pattern()), nullptr);
    EXPECT_EQ(darkerColor(pattern()), nullptr);
}

TEST(UIColorKestrane, OffsetColourMovesHalfwayTowardTheOppositeExtreme) {
    struct Case {
        objc::Ref<UIColor> color;
        Components offset;
    };
    // A light colour is averaged with black and a dark one with white. Red is dark (0.299), so it
    // becomes 1, 0.5, 0.5; yellow is light (0.886), so it becomes 0.5, 0.5, 0. Alpha is averaged
    // with 1 in both cases: 0.5 gives 0.75.
    const Case cases[] = {
        {UIColor::whiteColor(), {0.5, 0.5, 0.5, 1}},
        {UIColor::blackColor(), {0.5, 0.5, 0.5, 1}},
        {rgb(1, 0, 0), {1, 0.5, 0.5, 1}},
        {UIColor::colorWithWhite(1, 0.5), {0.5, 0.5, 0.5, 0.75}},
        {rgb(1, 1, 0, 0), {0.5, 0.5, 0, 0.5}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(rgbaOf(offsetColor(c.color)), c.offset)) << objc::describe(c.color);
    }
}

TEST(UIColorKestrane, MidColourAveragesEveryComponent) {
    EXPECT_TRUE(near(rgbaOf(midColorFrom(rgb(1, 0, 0), rgb(0, 0, 1))), {0.5, 0, 0.5, 1}));
    EXPECT_TRUE(near(rgbaOf(midColorFrom(rgb(0.2, 0.4, 0.6, 0), UIColor::whiteColor())),
                     {0.6, 0.7, 0.8, 0.5}));
    // Another colour without an RGB form counts as all components 0.
    EXPECT_TRUE(near(rgbaOf(midColorFrom(rgb(1, 0.5, 0), pattern())), {0.5, 0.25, 0, 0.5}));
    // An absent other colour also counts as zeros, alpha included, which halves the receiver's
    // alpha to 0.5.
    EXPECT_TRUE(near(rgbaOf(midColorFrom(rgb(1, 0.5, 0), nullptr)), {0.5, 0.25, 0, 0.5}));
}

TEST(UIColorKestrane, ColourOfFewerThanTwoComponentsIsItsOwnMidAndOffset) {
    auto receiver = pattern();
    // Here the pattern is the receiver and comes back as the same object; as the other colour it
    // would count as zeros.
    EXPECT_EQ(midColorFrom(receiver, rgb(1, 1, 1)).get(), receiver.get());
    EXPECT_EQ(offsetColor(receiver).get(), receiver.get());
}

TEST(UIColorKestrane, InverseColourKeepsAlpha) {
    EXPECT_TRUE(near(rgbaOf(inverseColor(rgb(0.2, 0.4, 0.6, 0.5))), {0.8, 0.6, 0.4, 0.5}));
    EXPECT_TRUE(near(rgbaOf(inverseColor(UIColor::whiteColor())), {0, 0, 0, 1}));
    // Each component is 1 minus the old one without clamping: 1 - 1.5 = -0.5 and 1 - (-1) = 2. An
    // alpha of 2 is passed on as it is.
    EXPECT_TRUE(near(rgbaOf(inverseColor(rgb(1.5, -1, 0, 2))), {-0.5, 2, 1, 2}));
    // No RGB form: red, green, blue and alpha count as 0.
    EXPECT_TRUE(near(rgbaOf(inverseColor(pattern())), {1, 1, 1, 0}));
}

TEST(UIColorKestrane, NoneReceiverAnswersNone) {
    EXPECT_EQ(inverseColor(nullptr), nullptr);
    EXPECT_EQ(midColorFrom(nullptr, UIColor::whiteColor()), nullptr);
    EXPECT_EQ(offsetColor(nullptr), nullptr);
    EXPECT_EQ(lighterColor(nullptr), nullptr);
    EXPECT_EQ(darkerColor(nullptr), nullptr);
    EXPECT_FALSE(isLightColor(nullptr));
}

}  // namespace
