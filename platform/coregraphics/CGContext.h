// Drawing contexts: the drawing state (transform, clip, fill colour, blend mode), paths, fills,
// bitmap drawing and clipping. User space starts with the origin at the bottom-left corner and
// y growing upward, one unit per pixel.
#pragma once

#include <cstdint>

#include "platform/coregraphics/CGColor.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/coregraphics/CGOwned.h"

struct CGContext;
using CGContextRef = CGContext*;

enum CGBlendMode : int {
    kCGBlendModeNormal = 0,
    kCGBlendModeMultiply,
    kCGBlendModeScreen,
    kCGBlendModeOverlay,
    kCGBlendModeDarken,
    kCGBlendModeLighten,
    kCGBlendModeColorDodge,
    kCGBlendModeColorBurn,
    kCGBlendModeSoftLight,
    kCGBlendModeHardLight,
    kCGBlendModeDifference,
    kCGBlendModeExclusion,
    kCGBlendModeHue,
    kCGBlendModeSaturation,
    kCGBlendModeColor,
    kCGBlendModeLuminosity,
    kCGBlendModeClear,
    kCGBlendModeCopy,
    kCGBlendModeSourceIn,
    kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop,
    kCGBlendModeDestinationOver,
    kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop,
    kCGBlendModeXOR,
    kCGBlendModePlusDarker,
    kCGBlendModePlusLighter,
};

CGContextRef CGContextRetain(CGContextRef context);
// Does nothing for none. Memory the caller gave the context stays the caller's.
void CGContextRelease(CGContextRef context);
using CGContextPtr = CGOwned<CGContext, CGContextRelease>;

// The state: every function below does nothing when given no context.
void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);  // the path is not part of the state
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef context, CGFloat angle);
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef context);
void CGContextSetBlendMode(CGContextRef context, CGBlendMode mode);
// Components are clamped to 0...1 when painting.
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue,
                              CGFloat alpha);
void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat alpha);
// An RGB or grey colour becomes the fill colour, alpha included; a pattern colour (or none)
// fills with nothing, since this stand-in paints no patterns.
void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color);

// Paths: points are taken in the user space current at each call and fixed there. A path,
// arc or rectangle call (here and below) with a coordinate, size or radius that is no number or
// infinite is ignored, as a degenerate path is. A transform change after which the transform or
// its inverse has an entry that is no number or beyond ±1e100 (cairo's products of transforms
// would overflow) counts as one without inverse: nothing paints until a restore. An
// arc wider than about 4 million device pixels is drawn as a polyline of 16 segments.
void CGContextBeginPath(CGContextRef context);
void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y);
// A line from the current point to where a circle of `radius`, tangent to the line from the
// current point through (x1, y1) and to the line from (x1, y1) to (x2, y2), touches the first
// line, then the arc on the side facing the corner to where it touches the second line.
// Nothing without a current point; a line to (x1, y1) when the three points are collinear or
// the radius is 0.
void CGContextAddArcToPoint(CGContextRef context, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius);
void CGContextAddRect(CGContextRef context, CGRect rect);
void CGContextClosePath(CGContextRef context);
// Intersects the clip with the path's interior (non-zero winding) and empties the path.
void CGContextClip(CGContextRef context);
// Intersects the clip with the mask's alpha, the mask placed as CGContextDrawImage places a
// bitmap. Nothing for no mask.
void CGContextClipToMask(CGContextRef context, CGRect rect, CGImageRef mask);

// Painting, within the clip, with the blend mode.
void CGContextFillRect(CGContextRef context, CGRect rect);
void CGContextFillPath(CGContextRef context);  // non-zero winding; empties the path
void CGContextClearRect(CGContextRef context, CGRect rect);
// Draws the bitmap stretched to the rectangle, its first row at the rectangle's maximum-y
// edge. Shrinking averages each destination pixel's footprint, so a 1×1 rectangle receives the
// bitmap's exact average. Nothing for no bitmap.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
