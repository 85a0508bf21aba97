// Points, sizes and rectangles in double precision, with the device's names.
#pragma once

#include <cmath>

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
};

// A negative size is kept as given, and the rectangle then extends to the lower-coordinate side of
// its origin; read edges through the getters below.
struct CGRect {
    CGPoint origin;
    CGSize size;
};

inline constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) {
    return {x, y};
}
inline constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) {
    return {width, height};
}
inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return {{x, y}, {width, height}};
}
inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};

// Either end may be the smaller: x 10 with width -4 gives 6 here and 10 from CGRectGetMaxX.
inline CGFloat CGRectGetMinX(const CGRect& r) {
    return std::fmin(r.origin.x, r.origin.x + r.size.width);
}
inline CGFloat CGRectGetMaxX(const CGRect& r) {
    return std::fmax(r.origin.x, r.origin.x + r.size.width);
}
inline CGFloat CGRectGetMinY(const CGRect& r) {
    return std::fmin(r.origin.y, r.origin.y + r.size.height);
}
inline CGFloat CGRectGetMaxY(const CGRect& r) {
    return std::fmax(r.origin.y, r.origin.y + r.size.height);
}
inline CGFloat CGRectGetWidth(const CGRect& r) {
    return std::fabs(r.size.width);
}
inline CGFloat CGRectGetHeight(const CGRect& r) {
    return std::fabs(r.size.height);
}

// Exact and sign-sensitive, unlike CGRectGetWidth: widths 3 and -3 differ, and a size holding a
// NaN does not equal even itself.
inline bool CGSizeEqualToSize(const CGSize& a, const CGSize& b) {
    return a.width == b.width && a.height == b.height;
}

// An affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};
// The translation is added last, unscaled: a = 2, d = 3, tx = 10, ty = 1, b = c = 0 take (3, 4) to
// (16, 13).
inline CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
