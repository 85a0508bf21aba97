#include "platform/coregraphics/CGColor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

struct CGColor {
    CGColor(CGColorSpaceRef s, const CGFloat* first, std::size_t count)
        : space(CGColorSpaceRetain(s)), components(first, first + count) {}
    const CGColorSpacePtr space;
    const std::vector<CGFloat> components;
    std::atomic<std::uint32_t> refs{1};
};

CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components) {
    if (!space || !components) return nullptr;
    return new CGColor(space, components, CGColorSpaceGetNumberOfComponents(space) + 1);
}

CGColorRef CGColorRetain(CGColorRef color) {
    if (color) color->refs.fetch_add(1, std::memory_order_relaxed);
    return color;
}

void CGColorRelease(CGColorRef color) {
    if (color && color->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete color;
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
    if (a == b) return true;
    if (!a || !b) return false;
    return CGColorSpaceGetModel(a->space.get()) == CGColorSpaceGetModel(b->space.get()) &&
           a->components == b->components;
}
