/*
 * Checks the model and component count that colour spaces report: alpha is not counted, so RGB
 * gives 3 and grey 1, while a null space answers unknown and 0 instead of failing.
 */
#include <gtest/gtest.h>

#include "platform/coregraphics/CGColorSpace.h"

TEST(ColorSpace, ModelsAndComponentCounts) {
    EXPECT_EQ(CGColorSpaceGetModel(CGColorSpaceCreateDeviceRGB()), kCGColorSpaceModelRGB);
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(CGColorSpaceCreateDeviceRGB()), 3u);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorSpaceCreateDeviceGray()), kCGColorSpaceModelMonochrome);
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(CGColorSpaceCreateDeviceGray()), 1u);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorSpaceCreatePattern(nullptr)), kCGColorSpaceModelPattern);
    EXPECT_EQ(CGColorSpaceGetModel(nullptr), kCGColorSpaceModelUnknown);
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(nullptr), 0u);
}
