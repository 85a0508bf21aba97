/*
 * Keeps a colour as a space and a private copy of its components, fixed at creation, with a
 * reference count that starts at one for the creator. The readers answer null or zero for a null
 * colour.
 */
#include "platform/coregraphics/CGColor.h"

#include <algorithm>
#include <vector>

#include "platform/coregraphics/detail/ReferenceCount.h"

struct CGColor {
    CGColor(CGColorSpaceRef s, const CGFloat* first, std::size_t count)
        : space(CGColorSpaceRetain(s)), components(first, first + count) {}
    const CGColorSpacePtr space;
    const std::vector<CGFloat> components;
    coregraphics::detail::ReferenceCount references{1};
};

CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components) {
    if (!space || !components) return nullptr;
    // The extra one is alpha: an RGB array must hold 3 + 1 = 4 values, and components is never
    // empty.
    return new CGColor(space, components, CGColorSpaceGetNumberOfComponents(space) + 1);
}

CGColorRef CGColorRetain(CGColorRef color) {
    return coregraphics::detail::retainReference(color);
}

void CGColorRelease(CGColorRef color) {
    coregraphics::detail::releaseReference(color);
}

CGColorSpaceRef CGColorGetColorSpace(CGColorRef color) {
    return color ? color->space.get() : nullptr;
}

std::size_t CGColorGetNumberOfComponents(CGColorRef color) {
    return color ? color->components.size() : 0;
}

const CGFloat* CGColorGetComponents(CGColorRef color) {
    return color ? color->components.data() : nullptr;
}

CGFloat CGColorGetAlpha(CGColorRef color) {
    return color ? color->components.back() : 0;
}

bool CGColorEqualToColor(CGColorRef a, CGColorRef b) {
    // Also makes two null colours equal, and a colour holding NaN equal to itself though not to a
    // copy.
    if (a == b) return true;
    if (!a || !b) return false;
    return CGColorSpaceGetModel(a->space.get()) == CGColorSpaceGetModel(b->space.get()) &&
           a->components == b->components;
}
