// Drawing a bitmap through cairo, shared by CGContextDrawImage and CGContextClipToMask.
#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/coregraphics/detail/Cairo.h"
#include "platform/coregraphics/detail/ImageData.h"

namespace coregraphics::detail {

// Fills `rect` (user space of `cr`, standardized) with the bitmap stretched over it, first row
// at the maximum-y edge, with cr's current operator. Where the bitmap shrinks, each destination
// pixel gets the area average of its footprint; edges are clamped, not faded.
void drawImageWithCairo(cairo_t* cr, const CGRect& rect, const CGImage& image);

// True when the bitmap lands pixel for pixel on the device grid (one source pixel per device
// pixel, upright, at whole-pixel offsets); then (left, top) is where its first pixel lands in
// cairo's top-left device space.
bool unitPlacement(cairo_t* cr, const CGRect& rect, const CGImage& image, long& left, long& top);

}  // namespace coregraphics::detail
