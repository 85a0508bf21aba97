/*
 * Pins down NSNumber equality where plain floating-point comparison would differ: NaN equals NaN,
 * both in memory and after a trip through a serialized property list.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyList.h"

namespace {

TEST(NSNumber, EqualityIsReflexiveForNotANumber) {
    auto nan = NSNumber::numberWithDouble(std::numeric_limits<double>::quiet_NaN());
    // Negation flips the sign bit, so the two NaNs differ in their bits and a hash of the raw bits
    // would tell them apart.
    auto otherNan = NSNumber::numberWithDouble(-std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(objc::isEqual(nan, otherNan));
    EXPECT_EQ(nan->hash(), otherNan->hash());
    EXPECT_FALSE(objc::isEqual(nan, NSNumber::numberWithDouble(0)));
    // Equality goes by value across kinds, integer against real.
    EXPECT_TRUE(objc::isEqual(NSNumber::numberWithInteger(1), NSNumber::numberWithDouble(1.0)));
}

// Found by fuzzing the binary reader: a document holding NaN read back unequal to itself.
TEST(NSNumber, ADocumentHoldingNotANumberReadsBackEqual) {
    auto nan = NSNumber::numberWithDouble(std::numeric_limits<double>::quiet_NaN());
    const std::string xml = foundation::serializedPropertyList(nan);
    auto back = foundation::propertyListFromBytes(xml);
    ASSERT_TRUE(back);
    EXPECT_TRUE(objc::isEqual(back, nan));
}

}  // namespace
