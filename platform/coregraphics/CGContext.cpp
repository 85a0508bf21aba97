#include "platform/coregraphics/CGContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "platform/coregraphics/detail/ContextData.h"
#include "platform/coregraphics/detail/ImageDrawing.h"
#include "platform/coregraphics/detail/Pixels.h"

using namespace coregraphics::detail;

namespace {

// cairo asserts on (its arcs) or is put into a lasting error state by coordinates that are no
// numbers or infinite, so a path, arc or rectangle call holding one is ignored, as a degenerate
// path is: it adds nothing and paints nothing.
bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool finiteRect(const CGRect& r) {
    return allFinite({r.origin.x, r.origin.y, r.size.width, r.size.height});
}

// cairo keeps device coordinates in 24.8 fixed point, so past ±2^23 pixels they wrap into
// other coordinates, and clipping with wrapped ones can crash it or never return (found by
// fuzzing: a clip of a rectangle at x = 5.5e39; a clip and a clear under a user space scaled
// by 1e57). A path or paint call that would put a point past half that range, far beyond any
// surface, is ignored as one holding a coordinate that is no number is: it could only be
// drawn wrong.
constexpr double kLargestCairoCoordinate = 1 << 22;

bool withinCairoRange(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
    return std::all_of(points.begin(), points.end(), [cr](std::pair<double, double> point) {
        cairo_user_to_device(cr, &point.first, &point.second);
        return std::fabs(point.first) <= kLargestCairoCoordinate &&
               std::fabs(point.second) <= kLargestCairoCoordinate;
    });
}

// The same for the four corners of a rectangle.
bool withinCairoRange(cairo_t* cr, const CGRect& r) {
    const double x0 = r.origin.x, y0 = r.origin.y;
    const double x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    return withinCairoRange(cr, {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}});
}

// A rectangle a path or paint call may hand cairo: every number finite, every corner in range.
bool usableRect(CGContextRef context, const CGRect& r) {
    return context && finiteRect(r) && withinCairoRange(context->cairo.get(), r);
}

// cairo flattens an arc into as many segments as its radius in device pixels needs, searching
// for that number one segment at a time; for an arc whose device radius is huge that search
// takes seconds (and never ends when the radius overflows), and past the range of its
// fixed-point coordinates (about 8 million pixels) the segments' coordinates wrap anyway. An arc
// that large, far larger than any surface, is drawn as a polyline of a few segments instead.
constexpr double kLargestCairoArc = 1 << 22;
constexpr int kHugeArcSegments = 16;

// The arc's device radius as cairo computes it (the major axis of the transformed circle, from
// the squares of the transform's entries, so it overflows where they pass about 1e154).
double deviceRadius(cairo_t* cr, double radius) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double i = m.xx * m.xx + m.yx * m.yx, j = m.xy * m.xy + m.yy * m.yy;
    const double f = 0.5 * (i + j), g = 0.5 * (i - j), h = m.xx * m.xy + m.yx * m.yy;
    return radius * std::sqrt(f + std::hypot(g, h));
}

// The device pixels a painting operation may change: columns x0..x1-1, rows y0..y1-1.
struct Region {
    std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Region wholeOf(const CGContext& c) {
    return {0, 0, c.width, c.height};
}

// The device pixels under a user-space box, with a pixel to spare for antialiasing.
Region regionOf(const CGContext& c, double ux0, double uy0, double ux1, double uy1) {
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (double x : {ux0, ux1})
        for (double y : {uy0, uy1}) {
            double dx = x, dy = y;
            cairo_user_to_device(c.cairo.get(), &dx, &dy);
            lo[0] = std::fmin(lo[0], dx), hi[0] = std::fmax(hi[0], dx);
            lo[1] = std::fmin(lo[1], dy), hi[1] = std::fmax(hi[1], dy);
        }
    if (!(std::isfinite(lo[0]) && std::isfinite(lo[1]) && std::isfinite(hi[0]) &&
          std::isfinite(hi[1])))
        return wholeOf(c);
    auto clampTo = [](double v, std::size_t limit) {
        return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    return {clampTo(std::floor(lo[0]) - 1, c.width), clampTo(std::floor(lo[1]) - 1, c.height),
            clampTo(std::ceil(hi[0]) + 1, c.width), clampTo(std::ceil(hi[1]) + 1, c.height)};
}

void loadShadow(CGContext& c, const Region& r) {
    cairo_surface_flush(c.shadow.get());
    unsigned char* pixels = cairo_image_surface_get_data(c.shadow.get());
    const int stride = cairo_image_surface_get_stride(c.shadow.get());
    for (std::size_t y = r.y0; y < r.y1; ++y) {
        const std::uint8_t* in = c.data + y * c.bytesPerRow;
        auto* out =
            reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::size_t x = r.x0; x < r.x1; ++x)
            out[x] = loadContextPixel(in + 4 * x, c.alphaInfo);
    }
    cairo_surface_mark_dirty(c.shadow.get());
}

void storeShadow(CGContext& c, const Region& r) {
    cairo_surface_flush(c.shadow.get());
    const unsigned char* pixels = cairo_image_surface_get_data(c.shadow.get());
    const int stride = cairo_image_surface_get_stride(c.shadow.get());
    for (std::size_t y = r.y0; y < r.y1; ++y) {
        std::uint8_t* out = c.data + y * c.bytesPerRow;
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::size_t x = r.x0; x < r.x1; ++x)
            storeContextPixel(in[x], out + 4 * x, c.alphaInfo);
    }
}

// Operators that change pixels outside what they draw (within the clip).
bool unbounded(cairo_operator_t op) {
    return op == CAIRO_OPERATOR_IN || op == CAIRO_OPERATOR_OUT || op == CAIRO_OPERATOR_DEST_IN ||
           op == CAIRO_OPERATOR_DEST_ATOP;
}

cairo_operator_t operatorFor(CGBlendMode mode) {
    switch (mode) {
        case kCGBlendModeMultiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case kCGBlendModeScreen:
            return CAIRO_OPERATOR_SCREEN;
        case kCGBlendModeOverlay:
            return CAIRO_OPERATOR_OVERLAY;
        case kCGBlendModeDarken:
            return CAIRO_OPERATOR_DARKEN;
        case kCGBlendModeLighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case kCGBlendModeColorDodge:
            return CAIRO_OPERATOR_COLOR_DODGE;
        case kCGBlendModeColorBurn:
            return CAIRO_OPERATOR_COLOR_BURN;
        case kCGBlendModeSoftLight:
            return CAIRO_OPERATOR_SOFT_LIGHT;
        case kCGBlendModeHardLight:
            return CAIRO_OPERATOR_HARD_LIGHT;
        case kCGBlendModeDifference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case kCGBlendModeExclusion:
            return CAIRO_OPERATOR_EXCLUSION;
        case kCGBlendModeHue:
            return CAIRO_OPERATOR_HSL_HUE;
        case kCGBlendModeSaturation:
            return CAIRO_OPERATOR_HSL_SATURATION;
        case kCGBlendModeColor:
            return CAIRO_OPERATOR_HSL_COLOR;
        case kCGBlendModeLuminosity:
            return CAIRO_OPERATOR_HSL_LUMINOSITY;
        case kCGBlendModeClear:
            return CAIRO_OPERATOR_CLEAR;
        case kCGBlendModeCopy:
            return CAIRO_OPERATOR_SOURCE;
        case kCGBlendModeSourceIn:
            return CAIRO_OPERATOR_IN;
        case kCGBlendModeSourceOut:
            return CAIRO_OPERATOR_OUT;
        case kCGBlendModeSourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case kCGBlendModeDestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case kCGBlendModeDestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case kCGBlendModeDestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case kCGBlendModeDestinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case kCGBlendModeXOR:
            return CAIRO_OPERATOR_XOR;
        case kCGBlendModePlusLighter:
            return CAIRO_OPERATOR_ADD;
        // cairo has no darkening sum; plain compositing is the nearest safe answer.
        default:
            return CAIRO_OPERATOR_OVER;
    }
}

// Runs one painting operation on cairo's copy of the pixels: load, paint within the clip and
// the mask with the blend mode, store. Only the pixels under `region` (what the drawing can
// reach) are loaded and stored, unless the operator reaches beyond what it draws. The path
// under construction survives unless `consumesPath` (a path fill empties it, as the device
// does).
template <class Paint>
void paint(CGContext& c, cairo_operator_t op, bool consumesPath, Region region, Paint&& draw) {
    if (c.state.degenerate) return;
    if (unbounded(op)) region = wholeOf(c);
    cairo_t* cr = c.cairo.get();
    Path path;
    if (!consumesPath) {
        path.reset(cairo_copy_path(cr));
        if (path && path->status != CAIRO_STATUS_SUCCESS) path.reset();
    }
    loadShadow(c, region);
    cairo_save(cr);
    if (c.state.mask) {
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        draw(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, op);
        cairo_identity_matrix(cr);  // the mask is in device space
        cairo_mask_surface(cr, c.state.mask.get(), 0, 0);
    } else {
        cairo_set_operator(cr, op);
        draw(cr);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
    if (path) cairo_append_path(cr, path.get());
    storeShadow(c, region);
}

Region regionOf(const CGContext& c, const CGRect& r) {
    return regionOf(c, r.origin.x, r.origin.y, r.origin.x + r.size.width,
                    r.origin.y + r.size.height);
}

// cairo clamps components to 0...1 but lets a component that is no number through; it paints
// as 0 here.
double component(double value) {
    return std::isnan(value) ? 0 : value;
}

void setFillSource(cairo_t* cr, const FillColour& f) {
    cairo_set_source_rgba(cr, component(f.red), component(f.green), component(f.blue),
                          component(f.alpha));
}

CGRect standardized(CGRect r) {
    if (r.size.width < 0) r.origin.x += r.size.width, r.size.width = -r.size.width;
    if (r.size.height < 0) r.origin.y += r.size.height, r.size.height = -r.size.height;
    return r;
}

// Products of two such entries stay far inside the double range; no drawing comes near it.
constexpr double kLargestTransformEntry = 1e100;

// Applies a change to the transform only when the result can be inverted; a singular
// transform would put cairo in a lasting error state, so it marks the state as one in which
// nothing paints (what a singular transform draws on the device: nothing).
void changeTransform(CGContext& c, const cairo_matrix_t& change) {
    cairo_matrix_t next;
    cairo_matrix_t current;
    cairo_get_matrix(c.cairo.get(), &current);
    cairo_matrix_multiply(&next, &change, &current);
    cairo_matrix_t inverse = next;
    // cairo multiplies transforms together and with their inverses (a masked paint's group, a
    // pattern's placement) and asserts that each product can be inverted again; it also
    // inverts a translation by a number that is not one without complaint. So a transform any
    // entry of which, or of whose inverse, is not a number within ±kLargestTransformEntry
    // counts as one without inverse.
    auto moderate = [](const cairo_matrix_t& m) {
        for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
            if (!(std::fabs(v) <= kLargestTransformEntry)) return false;
        return true;
    };
    const double determinant = next.xx * next.yy - next.yx * next.xy;
    if (!moderate(next) || determinant == 0 ||
        cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS || !moderate(inverse)) {
        c.state.degenerate = true;
        return;
    }
    cairo_set_matrix(c.cairo.get(), &next);
}

// The direct copy for a bitmap drawn pixel for pixel onto an unclipped context, where nothing
// needs cairo: the copy blend mode, or normal with a source without alpha. True when done.
bool drawPixelForPixel(CGContext& c, const CGRect& rect, const CGImage& image) {
    if (c.state.mask || c.state.clipped || c.state.degenerate || !image.space) return false;
    const bool copy = c.state.blendMode == kCGBlendModeCopy;
    const bool sourceOpaque = image.alphaInfo == kCGImageAlphaNone ||
                              image.alphaInfo == kCGImageAlphaNoneSkipLast ||
                              image.alphaInfo == kCGImageAlphaNoneSkipFirst;
    if (!copy && !(c.state.blendMode == kCGBlendModeNormal && sourceOpaque)) return false;
    long left = 0, top = 0;
    if (!unitPlacement(c.cairo.get(), rect, image, left, top)) return false;

    const PixelLayout layout = layoutOf(image);
    const bool sameBytes =
        image.bitsPerPixel == 32 && layout.colourComponents == 3 && image.alphaInfo == c.alphaInfo;
    const long width = static_cast<long>(c.width), height = static_cast<long>(c.height);
    const long firstX = std::max(0L, left),
               lastX = std::min(width, left + static_cast<long>(image.width));
    if (firstX >= lastX) return true;
    for (long j = 0; j < static_cast<long>(image.height); ++j) {
        const long y = top + j;
        if (y < 0 || y >= height) continue;
        const std::uint8_t* in = image.bytes.data() +
                                 static_cast<std::size_t>(j) * image.bytesPerRow +
                                 static_cast<std::size_t>(firstX - left) * layout.bytesPerPixel;
        std::uint8_t* out = c.data + static_cast<std::size_t>(y) * c.bytesPerRow +
                            static_cast<std::size_t>(firstX) * 4;
        if (sameBytes) {
            std::memcpy(out, in, static_cast<std::size_t>(lastX - firstX) * 4);
            continue;
        }
        for (long x = firstX; x < lastX; ++x, in += layout.bytesPerPixel, out += 4)
            storeContextPixel(premultipliedPixel(in, layout), out, c.alphaInfo);
    }
    return true;
}

}  // namespace

CGContextRef CGContextRetain(CGContextRef context) {
    return coregraphics::detail::retainReference(context);
}

void CGContextRelease(CGContextRef context) {
    coregraphics::detail::releaseReference(context);
}

void CGContextSaveGState(CGContextRef context) {
    if (!context) return;
    context->saved.push_back(context->state);
    cairo_save(context->cairo.get());
}

void CGContextRestoreGState(CGContextRef context) {
    // An unbalanced restore is ignored: cairo would enter a lasting error state.
    if (!context || context->saved.empty()) return;
    // cairo keeps the path outside its saved state, in device space: it survives the restore.
    cairo_restore(context->cairo.get());
    context->state = std::move(context->saved.back());
    context->saved.pop_back();
}

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty) {
    if (!context) return;
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, tx, ty);
    changeTransform(*context, m);
}

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy) {
    if (!context) return;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, sx, sy);
    changeTransform(*context, m);
}

void CGContextRotateCTM(CGContextRef context, CGFloat angle) {
    if (!context) return;
    cairo_matrix_t m;
    cairo_matrix_init_rotate(&m, angle);
    changeTransform(*context, m);
}

void CGContextConcatCTM(CGContextRef context, CGAffineTransform t) {
    if (!context) return;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    changeTransform(*context, m);
}

CGAffineTransform CGContextGetCTM(CGContextRef context) {
    if (!context) return CGAffineTransformIdentity;
    cairo_matrix_t m;
    cairo_get_matrix(context->cairo.get(), &m);
    // cairo's device space has y down from the top; the device's has y up from the bottom.
    return {m.xx, -m.yx, m.xy, -m.yy, m.x0, static_cast<double>(context->height) - m.y0};
}

void CGContextSetBlendMode(CGContextRef context, CGBlendMode mode) {
    if (context) context->state.blendMode = mode;
}

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue,
                              CGFloat alpha) {
    if (context) context->state.fill = {red, green, blue, alpha};
}

void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat alpha) {
    if (context) context->state.fill = {gray, gray, gray, alpha};
}

void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color) {
    if (!context) return;
    const CGFloat* c = CGColorGetComponents(color);
    switch (CGColorSpaceGetModel(CGColorGetColorSpace(color))) {
        case kCGColorSpaceModelRGB:
            context->state.fill = {c[0], c[1], c[2], c[3]};
            break;
        case kCGColorSpaceModelMonochrome:
            context->state.fill = {c[0], c[0], c[0], c[1]};
            break;
        default:
            context->state.fill = {0, 0, 0, 0};
    }
}

void CGContextBeginPath(CGContextRef context) {
    if (context) cairo_new_path(context->cairo.get());
}

void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y) {
    if (context && allFinite({x, y}) && withinCairoRange(context->cairo.get(), {{x, y}}))
        cairo_move_to(context->cairo.get(), x, y);
}

void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y) {
    if (context && allFinite({x, y}) && cairo_has_current_point(context->cairo.get()) &&
        withinCairoRange(context->cairo.get(), {{x, y}}))
        cairo_line_to(context->cairo.get(), x, y);
}

void CGContextAddArcToPoint(CGContextRef context, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius) {
    if (!context || !allFinite({x1, y1, x2, y2, radius})) return;
    cairo_t* cr = context->cairo.get();
    // The end point gives only a direction; the corner may be drawn to, and must be in range.
    if (!cairo_has_current_point(cr) || !withinCairoRange(cr, {{x1, y1}})) return;
    double x0, y0;
    cairo_get_current_point(cr, &x0, &y0);
    // Unit vectors from the corner toward the current point and toward the end point.
    const double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
    // Only unit vectors are multiplied together, so lengths near either end of the number range
    // (a user space scaled by 1e160) neither underflow nor overflow.
    const double ul = std::hypot(ux, uy), vl = std::hypot(vx, vy);
    if (radius <= 0 || ul == 0 || vl == 0) {
        cairo_line_to(cr, x1, y1);
        return;
    }
    const double uxn = ux / ul, uyn = uy / ul, vxn = vx / vl, vyn = vy / vl;
    const double cross = uxn * vyn - uyn * vxn;
    if (std::fabs(cross) < 1e-12) {  // collinear
        cairo_line_to(cr, x1, y1);
        return;
    }
    const double cosine = std::clamp(uxn * vxn + uyn * vyn, -1.0, 1.0);
    const double half = std::acos(cosine) / 2;  // half the angle at the corner
    const double tangent = radius / std::tan(half);
    const double t1x = x1 + uxn * tangent, t1y = y1 + uyn * tangent;
    const double t2x = x1 + vxn * tangent, t2y = y1 + vyn * tangent;
    const double bx = uxn + vxn, by = uyn + vyn, bl = std::hypot(bx, by);
    const double centre = radius / std::sin(half);
    const double cx = x1 + bx / bl * centre, cy = y1 + by / bl * centre;
    const double start = std::atan2(t1y - cy, t1x - cx), end = std::atan2(t2y - cy, t2x - cx);
    // Finite input can still overflow on the way (a corner near the end of the number range).
    if (!allFinite({t1x, t1y, cx, cy, start, end})) return;
    // The arc lies within the triangle of its two tangent points and the corner, which is in
    // range: so does the arc once its tangent points are.
    if (!withinCairoRange(cr, {{t1x, t1y}, {t2x, t2y}})) return;
    cairo_line_to(cr, t1x, t1y);
    // Travelling P0 → P1 → P2 turns toward increasing angles when (P1 − P0) × (P2 − P1) > 0;
    // here that cross product is −ux·vy + uy·vx = −cross.
    const bool increasing = -cross > 0;
    if (deviceRadius(cr, radius) <= kLargestCairoArc) {  // false for one that overflowed
        if (increasing)
            cairo_arc(cr, cx, cy, radius, start, end);
        else
            cairo_arc_negative(cr, cx, cy, radius, start, end);
        return;
    }
    // The arc faces the corner, so it sweeps less than half a turn.
    double sweep = end - start;
    if (increasing && sweep < 0) sweep += 2 * M_PI;
    if (!increasing && sweep > 0) sweep -= 2 * M_PI;
    for (int i = 1; i <= kHugeArcSegments; ++i) {
        const double angle = start + sweep * i / kHugeArcSegments;
        cairo_line_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
}

void CGContextAddRect(CGContextRef context, CGRect rect) {
    if (!usableRect(context, rect)) return;
    rect = standardized(rect);
    cairo_rectangle(context->cairo.get(), rect.origin.x, rect.origin.y, rect.size.width,
                    rect.size.height);
}

void CGContextClosePath(CGContextRef context) {
    if (context) cairo_close_path(context->cairo.get());
}

void CGContextClip(CGContextRef context) {
    if (!context) return;
    cairo_set_fill_rule(context->cairo.get(), CAIRO_FILL_RULE_WINDING);
    cairo_clip(context->cairo.get());
    context->state.clipped = true;
}

void CGContextClipToMask(CGContextRef context, CGRect rect, CGImageRef mask) {
    if (!mask || !usableRect(context, rect)) return;
    CGContext& c = *context;
    Surface cover = createImageSurface(CAIRO_FORMAT_ARGB32, static_cast<long>(c.width),
                                       static_cast<long>(c.height));
    if (!cover) return;
    {
        Cairo cr = createCairo(cover.get());
        if (!cr) return;
        cairo_matrix_t m;
        cairo_get_matrix(c.cairo.get(), &m);
        cairo_set_matrix(cr.get(), &m);
        if (!c.state.degenerate) drawImageWithCairo(cr.get(), standardized(rect), *mask);
    }
    Surface alpha = createImageSurface(CAIRO_FORMAT_A8, static_cast<long>(c.width),
                                       static_cast<long>(c.height));
    if (!alpha) return;
    cairo_surface_flush(cover.get());
    if (c.state.mask) cairo_surface_flush(c.state.mask.get());
    const unsigned char* coverage = cairo_image_surface_get_data(cover.get());
    const int coverStride = cairo_image_surface_get_stride(cover.get());
    unsigned char* out = cairo_image_surface_get_data(alpha.get());
    const int stride = cairo_image_surface_get_stride(alpha.get());
    const unsigned char* previous =
        c.state.mask ? cairo_image_surface_get_data(c.state.mask.get()) : nullptr;
    for (std::size_t y = 0; y < c.height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            coverage + static_cast<std::ptrdiff_t>(y) * coverStride);
        unsigned char* row = out + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::size_t x = 0; x < c.width; ++x) {
            unsigned a = in[x] >> 24;
            if (previous)
                a = premultiply(a, previous[static_cast<std::ptrdiff_t>(y) * stride +
                                            static_cast<std::ptrdiff_t>(x)]);
            row[x] = static_cast<unsigned char>(a);
        }
    }
    cairo_surface_mark_dirty(alpha.get());
    c.state.mask = SharedSurface(alpha.release(), SurfaceRelease{});
    c.state.clipped = true;
}

void CGContextFillRect(CGContextRef context, CGRect rect) {
    if (!usableRect(context, rect)) return;
    rect = standardized(rect);
    paint(*context, operatorFor(context->state.blendMode), false, regionOf(*context, rect),
          [&](cairo_t* cr) {
              setFillSource(cr, context->state.fill);
              cairo_new_path(cr);
              cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
              cairo_fill(cr);
          });
}

void CGContextFillPath(CGContextRef context) {
    if (!context) return;
    double x0, y0, x1, y1;
    cairo_path_extents(context->cairo.get(), &x0, &y0, &x1, &y1);
    paint(*context, operatorFor(context->state.blendMode), true, regionOf(*context, x0, y0, x1, y1),
          [&](cairo_t* cr) {
              setFillSource(cr, context->state.fill);
              cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
              cairo_fill(cr);
          });
}

void CGContextClearRect(CGContextRef context, CGRect rect) {
    if (!usableRect(context, rect)) return;
    rect = standardized(rect);
    paint(*context, CAIRO_OPERATOR_CLEAR, false, regionOf(*context, rect), [&](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(cr);
    });
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image) {
    if (!image || image->width == 0 || image->height == 0 || !usableRect(context, rect)) return;
    rect = standardized(rect);
    if (rect.size.width == 0 || rect.size.height == 0) return;
    if (drawPixelForPixel(*context, rect, *image)) return;
    paint(*context, operatorFor(context->state.blendMode), false, regionOf(*context, rect),
          [&](cairo_t* cr) { drawImageWithCairo(cr, rect, *image); });
}
