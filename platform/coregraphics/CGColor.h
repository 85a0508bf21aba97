// CGColor: a colour as drawing sees it, a colour space and its raw components, alpha last.
// Colours are immutable and reference counted as on the device: CGColorCreate answers a colour
// the caller owns and gives back with CGColorRelease (or holds in a CGColorPtr).
#pragma once

#include <cstddef>

#include "platform/coregraphics/CGColorSpace.h"
#include "platform/coregraphics/CGGeometry.h"

struct CGColor;
using CGColorRef = CGColor*;

// A colour in `space` from its components, alpha last: as many as the space has, plus one.
// Components are kept exactly as given, unclamped. None when the space is none. A pattern
// space's colour takes alpha alone (the pattern itself belongs to whoever made the colour).
CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components);

CGColorRef CGColorRetain(CGColorRef color);
void CGColorRelease(CGColorRef color);

// The colour's space (owned by the colour; retain it to keep it longer), none for none.
CGColorSpaceRef CGColorGetColorSpace(CGColorRef color);
// The number of components including alpha: 2 for grey, 4 for RGB, 1 for a pattern; 0 for none.
std::size_t CGColorGetNumberOfComponents(CGColorRef color);
// The raw components, alpha last, valid as long as the colour; none for none.
const CGFloat* CGColorGetComponents(CGColorRef color);
// The last component; 0 for none.
CGFloat CGColorGetAlpha(CGColorRef color);
// Same space model and equal components.
bool CGColorEqualToColor(CGColorRef a, CGColorRef b);

using CGColorPtr = CGOwned<CGColor, CGColorRelease>;
