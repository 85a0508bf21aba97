#include "platform/coregraphics/detail/ImageDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/coregraphics/detail/Pixels.h"

namespace coregraphics::detail {
namespace {

constexpr double kEpsilon = 1e-9;

bool near(double a, double b) {
    return std::fabs(a - b) < kEpsilon;
}
bool whole(double a) {
    return near(a, std::round(a));
}

// The transform from the pixels of a (possibly shrunk) picture of pw × ph to user space:
// picture pixel (u, v) lands at (x + u·w/pw, y + h − v·h/ph).
cairo_matrix_t pictureToUser(const CGRect& rect, double pw, double ph) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, rect.size.width / pw, 0, 0, -rect.size.height / ph, rect.origin.x,
                      rect.origin.y + rect.size.height);
    return m;
}

cairo_matrix_t pictureToDevice(cairo_t* cr, const CGRect& rect, double pw, double ph) {
    cairo_matrix_t ctm, toUser = pictureToUser(rect, pw, ph), full;
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_multiply(&full, &toUser, &ctm);
    return full;
}

bool unitAligned(const cairo_matrix_t& m) {
    return near(m.xx, 1) && near(m.yy, 1) && near(m.xy, 0) && near(m.yx, 0) && whole(m.x0) &&
           whole(m.y0);
}

}  // namespace

bool unitPlacement(cairo_t* cr, const CGRect& rect, const CGImage& image, long& left, long& top) {
    const cairo_matrix_t full = pictureToDevice(cr, rect, static_cast<double>(image.width),
                                                static_cast<double>(image.height));
    if (!unitAligned(full)) return false;
    left = std::lround(full.x0);
    top = std::lround(full.y0);
    return true;
}

void drawImageWithCairo(cairo_t* cr, const CGRect& rect, const CGImage& image) {
    if (image.width == 0 || image.height == 0 || rect.size.width == 0 || rect.size.height == 0)
        return;
    const long sw = static_cast<long>(image.width), sh = static_cast<long>(image.height);

    // Device pixels covered per source pixel along each of the bitmap's axes.
    const cairo_matrix_t full =
        pictureToDevice(cr, rect, static_cast<double>(sw), static_cast<double>(sh));
    const double alongX = std::hypot(full.xx, full.yx), alongY = std::hypot(full.xy, full.yy);
    long pw = sw, ph = sh;
    if (alongX < 1) pw = std::max(1L, std::lround(alongX * static_cast<double>(sw)));
    if (alongY < 1) ph = std::max(1L, std::lround(alongY * static_cast<double>(sh)));
    // A shrinking draw averages straight from the bitmap's bytes, so a bitmap past the surface
    // limit still reaches a smaller destination; only a full-size picture needs a surface.
    Surface picture = pw != sw || ph != sh ? areaAverage(image, pw, ph) : decodeToSurface(image);
    if (!picture) return;

    Pattern pattern(cairo_pattern_create_for_surface(picture.get()));
    if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_matrix_t userToPicture =
        pictureToUser(rect, static_cast<double>(pw), static_cast<double>(ph));
    if (cairo_matrix_invert(&userToPicture) != CAIRO_STATUS_SUCCESS) return;
    cairo_pattern_set_matrix(pattern.get(), &userToPicture);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    const bool exact =
        unitAligned(pictureToDevice(cr, rect, static_cast<double>(pw), static_cast<double>(ph)));
    cairo_pattern_set_filter(pattern.get(), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, pattern.get());
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr);
}

}  // namespace coregraphics::detail
