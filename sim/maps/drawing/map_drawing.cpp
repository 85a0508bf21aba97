/*
 * Draws a scene in a given style on a cairo surface and returns the pixels. drawMap makes the
 * surface and scales its context, so that Painter can work in points; Painter then runs one pass
 * for each layer and looks up colour, visibility and weight by feature and element. The passes
 * share one context, and its line width, caps, joins and dashes stay set from one pass to the
 * next, so moving a pass can change how a later one looks. Inversion is done last, on the finished
 * pixels.
 */
#include "sim/maps/drawing/map_drawing.h"

#include "sim/maps/drawing/cairo_picture.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace sim::maps::drawing {

namespace {

using detail::Context;
using detail::Surface;

// Simplified counts as shown; a pass that treats it differently from On tests for it itself.
bool shown(const ElementStyle& e) {
    return e.visibility != Visibility::Off;
}

// Borrows the context, the scene and the style, so all three must outlive it; drawMap uses it as a
// temporary within one statement.
class Painter {
  public:
    Painter(cairo_t* cr, const MapScene& scene, const SceneStyle& style)
        : cr_(cr), scene_(scene), style_(style) {}

    void paint() {
        // An opaque white ground, so that the picture has no holes where a style turns the land
        // off.
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
        for (Feature f : {Feature::Land, Feature::Blocks, Feature::Park}) areas(f);
        // Local streets go down before the water, which covers them; arterials and the highway
        // come after it and so cross it like bridges.
        roads(Feature::Local);
        areas(Feature::Water);
        rivers();
        roads(Feature::Arterial);
        roads(Feature::Highway);
        rail();
        icons();
        labels();
    }

  private:
    void colour(const Rgb& c) { cairo_set_source_rgb(cr_, c.red, c.green, c.blue); }

    void path(const std::vector<Point>& points, bool closed) {
        cairo_new_path(cr_);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i == 0) {
                cairo_move_to(cr_, points[i].x, points[i].y);
            } else {
                cairo_line_to(cr_, points[i].x, points[i].y);
            }
        }
        if (closed) cairo_close_path(cr_);
    }

    void areas(Feature f) {
        const ElementStyle& fill = style_.at(f, Element::Fill);
        const ElementStyle& stroke = style_.at(f, Element::Stroke);
        for (const SceneArea& area : scene_.areas) {
            if (area.feature != f) continue;
            path(area.outline, true);
            if (shown(fill)) {
                colour(fill.colour);
                cairo_fill_preserve(cr_);
            }
            if (shown(stroke) && stroke.visibility != Visibility::Simplified && stroke.weight > 0) {
                colour(stroke.colour);
                // The stroke is centred on the outline: a weight of 2 puts 1 point outside the
                // area and 1 point over its fill.
                cairo_set_line_width(cr_, stroke.weight);
                cairo_stroke_preserve(cr_);
            }
            cairo_new_path(cr_);
        }
    }

    // Every line of the feature in one colour and width: outlines of all first, then fills,
    // so crossings of one kind of road merge.
    void strokeLines(Feature f, const Rgb& c, double width) {
        // A width of 0 comes from roads() when the fill is hidden, or from a style that gives no
        // weight.
        if (width <= 0) return;
        colour(c);
        cairo_set_line_width(cr_, width);
        for (const SceneLine& line : scene_.lines) {
            if (line.feature != f) continue;
            path(line.points, false);
            cairo_stroke(cr_);
        }
    }

    // Simplified halves the width but keeps at least 0.5 points, so that thin lines do not vanish:
    // 7 becomes 3.5, and 0.8 becomes 0.5.
    double fillWidth(const ElementStyle& fill) const {
        return fill.visibility == Visibility::Simplified ? std::max(fill.weight / 2, 0.5)
                                                         : fill.weight;
    }

    void roads(Feature f) {
        const ElementStyle& fill = style_.at(f, Element::Fill);
        const ElementStyle& stroke = style_.at(f, Element::Stroke);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        double width = shown(fill) ? fillWidth(fill) : 0;
        // Simplified on either element drops the outline.
        if (shown(stroke) && stroke.visibility != Visibility::Simplified &&
            fill.visibility != Visibility::Simplified && stroke.weight > 0)
            strokeLines(f, stroke.colour, width + 2 * stroke.weight);
        if (shown(fill)) strokeLines(f, fill.colour, width);
    }

    // The width comes from the scene's line, not from the style's weight, so a style can recolour
    // or hide a river but not widen it.
    void rivers() {
        const ElementStyle& fill = style_.at(Feature::Water, Element::Fill);
        if (!shown(fill)) return;
        colour(fill.colour);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        for (const SceneLine& line : scene_.lines) {
            if (line.feature != Feature::Water) continue;
            cairo_set_line_width(cr_, line.width);
            path(line.points, false);
            cairo_stroke(cr_);
        }
    }

    // Rails: the line, crossed by sleepers.
    void rail() {
        const ElementStyle& fill = style_.at(Feature::TransitLine, Element::Fill);
        if (!shown(fill)) return;
        double width = fillWidth(fill);
        strokeLines(Feature::TransitLine, fill.colour, width);
        if (fill.visibility == Visibility::Simplified) return;
        // Dashes of 1.2 points with gaps of 5, stroked 3.5 times as wide as the rail, make the
        // sleepers: a rail of 1.5 gets ticks 5.25 long across it.
        double dashes[] = {1.2, 5};
        cairo_set_dash(cr_, dashes, 2, 0);
        // Round caps, left set by the earlier passes, would lengthen each dash by half the
        // stroke's width at both ends; at 5.25 wide that closes the gaps of 5.
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        strokeLines(Feature::TransitLine, fill.colour, width * 3.5);
        // Back to solid lines, or the rings around the icons would be dashed.
        cairo_set_dash(cr_, nullptr, 0, 0);
    }

    void icons() {
        for (const SceneLabel& label : scene_.labels) {
            if (!label.hasIcon) continue;
            const ElementStyle& icon = style_.at(label.feature, Element::Icon);
            if (!shown(icon)) continue;
            const ElementStyle& ring = style_.at(label.feature, Element::TextStroke);
            double r = 3.5;
            // Without a fresh path, cairo_arc would join the circle to any point left over from
            // before.
            cairo_new_path(cr_);
            if (label.feature == Feature::Station) {
                cairo_rectangle(cr_, label.icon.x - r, label.icon.y - r, 2 * r, 2 * r);
            } else {
                cairo_arc(cr_, label.icon.x, label.icon.y, r, 0, 2 * std::numbers::pi);
            }
            colour(icon.colour);
            if (!shown(ring)) {
                cairo_fill(cr_);
                continue;
            }
            // Ringed in the halo's colour, so the icon stands out as its name does.
            cairo_fill_preserve(cr_);
            colour(ring.colour);
            cairo_set_line_width(cr_, 1);
            cairo_stroke(cr_);
        }
    }

    void mask(const std::vector<std::uint8_t>& bytes, const TextMask& m, const Box& box,
              const Rgb& c) {
        // The surface uses the mask's bytes in place, without a copy, so they must stay alive
        // until it is destroyed at the end of this method. The const_cast only satisfies cairo's
        // signature, since a mask is only read.
        Surface surface(
            cairo_image_surface_create_for_data(const_cast<unsigned char*>(bytes.data()),
                                                CAIRO_FORMAT_A8, m.width, m.height, m.stride));
        // Cairo answers a stride it cannot use with a surface in an error state; that mask is then
        // left out and the rest of the map is still drawn.
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
        colour(c);
        // The masks are in pixels: draw them unscaled, at the box's place in pixels.
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        // Rounding to whole pixels keeps the text sharp, as no mask pixel is spread over two: a
        // left edge of 10.3 points at scale 2 is 20.6, drawn at 21.
        cairo_mask_surface(cr_, surface.get(), std::round(box.left * scene_.scale),
                           std::round(box.top * scene_.scale));
        cairo_restore(cr_);
    }

    void labels() {
        for (const SceneLabel& label : scene_.labels) {
            const ElementStyle& fill = style_.at(label.feature, Element::TextFill);
            const ElementStyle& halo = style_.at(label.feature, Element::TextStroke);
            const TextMask& m = label.mask;
            if (m.width <= 0 || m.height <= 0) continue;
            // The halo goes first so that the text lies on top of it. Only On draws either one, so
            // Simplified hides the text here while icons() still draws the icon.
            if (halo.visibility == Visibility::On) mask(m.halo, m, label.box, halo.colour);
            if (fill.visibility == Visibility::On) mask(m.fill, m, label.box, fill.colour);
        }
    }

    cairo_t* cr_;
    const MapScene& scene_;
    const SceneStyle& style_;
};

}  // namespace

MapPicture drawMap(const MapScene& scene, const MapLook& look) {
    Surface surface = detail::rgbSurface(scene.pixelWidth(), scene.pixelHeight());
    if (!surface) return {};
    {
        // The context lives only in this block, so it is gone before the pixels are read below.
        Context cr(cairo_create(surface.get()));
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
        cairo_scale(cr.get(), scene.scale, scene.scale);
        Painter(cr.get(), scene, look.style).paint();
    }
    MapPicture picture = detail::pictureOf(surface.get());
    if (look.inverted) invertColours(picture);
    return picture;
}

}  // namespace sim::maps::drawing
