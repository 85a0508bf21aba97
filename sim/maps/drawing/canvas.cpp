/*
 * Draws filled and outlined shapes and whole pictures onto one cairo surface and gives the result
 * back as a picture. The context doubles as the sign that the canvas works: if the surface or the
 * context cannot be made it stays empty, the drawing calls do nothing and picture answers an empty
 * one.
 */
#include "sim/maps/drawing/canvas.h"

#include <algorithm>
#include <numbers>

namespace sim::maps::drawing {

Canvas::Canvas(std::size_t width, std::size_t height, const Rgb& background)
    : surface_(detail::rgbSurface(width, height)) {
    if (!surface_) return;
    cr_.reset(cairo_create(surface_.get()));
    if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) {
        cr_.reset();
        return;
    }
    fillRect(0, 0, static_cast<double>(width), static_cast<double>(height), background);
}

void Canvas::fillRect(double x, double y, double width, double height, const Rgb& c, double alpha) {
    if (!cr_) return;
    cairo_set_source_rgba(cr_.get(), c.red, c.green, c.blue, alpha);
    cairo_rectangle(cr_.get(), x, y, width, height);
    cairo_fill(cr_.get());
}

// Adds the outline to the current path without drawing it; callers check the context first. The
// radius is held to half the shorter side, so 30 on a 100 by 40 box becomes 20.
void Canvas::roundedPath(double x, double y, double width, double height, double radius) {
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    constexpr double kQuarter = std::numbers::pi / 2;
    // Starts afresh, so no line is drawn from an earlier point to the first arc. The arcs run
    // clockwise from the top right corner, and cairo joins them with the straight sides.
    cairo_new_sub_path(cr_.get());
    cairo_arc(cr_.get(), x + width - radius, y + radius, radius, -kQuarter, 0);
    cairo_arc(cr_.get(), x + width - radius, y + height - radius, radius, 0, kQuarter);
    cairo_arc(cr_.get(), x + radius, y + height - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(cr_.get(), x + radius, y + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr_.get());
}

void Canvas::fillRoundedRect(double x, double y, double width, double height, double radius,
                             const Rgb& c, double alpha) {
    if (!cr_) return;
    cairo_set_source_rgba(cr_.get(), c.red, c.green, c.blue, alpha);
    roundedPath(x, y, width, height, radius);
    cairo_fill(cr_.get());
}

// Cairo centres the line on the path: a line of 4 reaches 2 beyond the box on each side.
void Canvas::strokeRoundedRect(double x, double y, double width, double height, double radius,
                               double line, const Rgb& c) {
    if (!cr_) return;
    cairo_set_source_rgb(cr_.get(), c.red, c.green, c.blue);
    cairo_set_line_width(cr_.get(), line);
    roundedPath(x, y, width, height, radius);
    cairo_stroke(cr_.get());
}

void Canvas::fillOutsideRoundedCorners(double radius, const Rgb& c) {
    if (!cr_) return;
    const double width = cairo_image_surface_get_width(surface_.get());
    const double height = cairo_image_surface_get_height(surface_.get());
    cairo_set_source_rgb(cr_.get(), c.red, c.green, c.blue);
    // With both shapes in one path, a point in a corner lies inside the rectangle only and is
    // filled, while a point in the middle lies inside both and is left alone.
    cairo_set_fill_rule(cr_.get(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr_.get(), 0, 0, width, height);
    roundedPath(0, 0, width, height, radius);
    cairo_fill(cr_.get());
    // The rule stays set on the context, so cairo's default is put back for later fills.
    cairo_set_fill_rule(cr_.get(), CAIRO_FILL_RULE_WINDING);
}

// Writes straight to the surface's pixels, past the context, so its source colour and path play no
// part.
void Canvas::place(const MapPicture& picture, std::size_t left, std::size_t top) {
    if (!cr_) return;
    detail::copyInto(surface_.get(), picture, left, top);
}

MapPicture Canvas::picture() const {
    if (!cr_) return {};
    return detail::pictureOf(surface_.get());
}

}  // namespace sim::maps::drawing
