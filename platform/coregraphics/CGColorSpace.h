// Colour spaces: device RGB and device grey. Both are process-wide constants, so creating one
// hands out the shared instance and releasing it does nothing.
#pragma once

#include <cstddef>

#include "platform/coregraphics/CGOwned.h"

enum CGColorSpaceModel : int {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
    kCGColorSpaceModelLab = 3,
    kCGColorSpaceModelDeviceN = 4,
    kCGColorSpaceModelIndexed = 5,
    kCGColorSpaceModelPattern = 6,
};

struct CGColorSpace;
using CGColorSpaceRef = CGColorSpace*;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
// The colour space of pattern colours: it has no colour components of its own.
CGColorSpaceRef CGColorSpaceCreatePattern(CGColorSpaceRef baseSpace);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);

// kCGColorSpaceModelUnknown for none.
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
// 3 for RGB, 1 for grey, 0 for a pattern space and for none.
std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);

using CGColorSpacePtr = CGOwned<CGColorSpace, CGColorSpaceRelease>;
