// Reading colours back in tests: the RGB form as one value, and a readable form for messages.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "platform/uikit/UIColor.h"

namespace tweakutils::testing {

struct Components {
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;
};

// Lets near() and failed checks print a colour as (red, green, blue, alpha).
inline std::ostream& operator<<(std::ostream& out, const Components& c) {
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

// A null colour, or one without an RGB form, records a failure but does not stop the test; for
// null the zeros are returned.
inline Components rgbaOf(const UIColor* color) {
    Components c;
    EXPECT_TRUE(color && color->getRed(&c.red, &c.green, &c.blue, &c.alpha)) << "no RGB form";
    return c;
}

// The tolerance is absolute and applies to each channel. The default absorbs floating-point
// rounding but still separates neighbouring byte values, which are 1/255 (about 0.004) apart.
inline ::testing::AssertionResult near(const Components& actual, const Components& expected,
                                       double tolerance = 1e-12) {
    const auto close = [&](CGFloat a, CGFloat b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.red, expected.red) && close(actual.green, expected.green) &&
        close(actual.blue, expected.blue) && close(actual.alpha, expected.alpha)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

}  // namespace tweakutils::testing
