/*
 * Hands out pointers to three static spaces, so retain and release have nothing to count and a
 * pointer stays valid until the process ends.
 */
#include "platform/coregraphics/CGColorSpace.h"

struct CGColorSpace {
    CGColorSpaceModel model;
    std::size_t components;
};

namespace {
CGColorSpace deviceRGB{kCGColorSpaceModelRGB, 3};
CGColorSpace deviceGray{kCGColorSpaceModelMonochrome, 1};
CGColorSpace pattern{kCGColorSpaceModelPattern, 0};
}  // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    return &deviceRGB;
}
CGColorSpaceRef CGColorSpaceCreateDeviceGray() {
    return &deviceGray;
}
// The base space is ignored: each call returns the same object, whatever the base.
CGColorSpaceRef CGColorSpaceCreatePattern(CGColorSpaceRef) {
    return &pattern;
}
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) {
    return space;
}
void CGColorSpaceRelease(CGColorSpaceRef) {}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) {
    return space ? space->model : kCGColorSpaceModelUnknown;
}
std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) {
    return space ? space->components : 0;
}
