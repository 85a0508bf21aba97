/*
 * Lays out one line of text with pango and has cairo render it as one coverage byte per pixel,
 * which draw blends straight into a picture and mask copies out as fill and halo planes. The state
 * is a Fonts object: create makes it, the caller hands it back as an opaque pointer to each later
 * call, and destroy frees it. Measuring, drawing and masking each build a fresh layout through
 * Fonts::layout, and the last two size their surface from its measured pixels. Callers reach these
 * functions through the table that duskveil_text_stack returns.
 */
#include "sim/maps/drawing/text.h"
#include "sim/maps/drawing/text_stack.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sim::maps::drawing {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct FontDeleter {
    void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
// Drops one reference rather than freeing outright: a layout holds its own reference to its
// PangoContext, so the order in which the two are released does not matter.
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Text surfaces are small; anything larger is a caller's mistake, not a label.
constexpr int kMaxTextSide = 4096;

// An alpha-only surface of the size given with a context on it, or none when cairo refuses.
// cairo answers an error object rather than null, so its status is checked.
std::pair<Surface, Context> coverageSurface(int width, int height) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    Context context(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return {};
    // The cairo context keeps its own reference to the surface, but the surface is returned too
    // because callers read the pixels from it.
    return {std::move(surface), std::move(context)};
}

// Mixes one channel: `under` is 0...255, `over` is 0...1 and `coverage` is the weight of `over`.
// The added 0.5 rounds to nearest, as the cast truncates: under 200, over 1.0 and coverage 51 (a =
// 0.2) give 160 + 51 + 0.5, stored as 211.
std::uint8_t blend(std::uint8_t under, double over, unsigned coverage) {
    double a = coverage / 255.0;
    return static_cast<std::uint8_t>(under * (1 - a) + std::clamp(over, 0.0, 1.0) * 255 * a + 0.5);
}

// The map must stay declared before the context, since members are initialised in that order and
// the context is created from the map.
struct Fonts {
    GObjectPtr<PangoFontMap> map{pango_cairo_font_map_new()};
    GObjectPtr<PangoContext> context{map ? pango_font_map_create_context(map.get()) : nullptr};

    // Builds a one-line layout; a `maxWidth` of 0 or less sets no limit, which is how measure and
    // mask get the text's natural size.
    GObjectPtr<PangoLayout> layout(std::string_view text, const TextStyle& style,
                                   int maxWidth) const {
        if (!context) return nullptr;
        GObjectPtr<PangoLayout> layout(pango_layout_new(context.get()));
        std::unique_ptr<PangoFontDescription, FontDeleter> font(pango_font_description_new());
        pango_font_description_set_family(font.get(), "DejaVu Sans");
        pango_font_description_set_weight(font.get(),
                                          style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(font.get(),
                                         style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // An absolute size is in device units, not points, so it does not depend on a resolution;
        // pango counts in 1/1024ths, so 12 pixels become 12288.
        pango_font_description_set_absolute_size(font.get(), style.pixelSize * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), font.get());
        if (maxWidth > 0) {
            pango_layout_set_width(layout.get(), maxWidth * PANGO_SCALE);
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        }
        // Keeps line breaks inside the text from starting new lines.
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        // pango wants valid UTF-8; a label from outside may not be.
        std::unique_ptr<gchar, decltype(&g_free)> valid(
            g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
        // The length -1 relies on the terminating nul of the copy; the string_view itself need not
        // have one.
        pango_layout_set_text(layout.get(), valid.get(), -1);
        return layout;
    }
};

// Ownership passes to the caller as a bare pointer that destroy must get back. Without a context
// the Fonts is freed here and null returned.
void* create() {
    auto fonts = std::make_unique<Fonts>();
    return fonts->context ? fonts.release() : nullptr;
}

void destroy(void* fonts) {
    delete static_cast<Fonts*>(fonts);
}

TextSize measure(void* opaque, std::string_view text, const TextStyle& style) {
    const Fonts* fonts = static_cast<const Fonts*>(opaque);
    if (text.empty()) return {};
    GObjectPtr<PangoLayout> layout = fonts->layout(text, style, 0);
    if (!layout) return {};
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    return {static_cast<std::size_t>(std::max(width, 0)),
            static_cast<std::size_t>(std::max(height, 0))};
}

bool draw(void* opaque, MapPicture& picture, std::string_view text, std::size_t left,
          std::size_t top, std::size_t maxWidth, const TextStyle& style) {
    const Fonts* fonts = static_cast<const Fonts*>(opaque);
    // Nothing to draw counts as success, and past this check the subtractions from the picture's
    // size below cannot wrap around.
    if (text.empty() || left >= picture.width || top >= picture.height) return true;
    int limit = static_cast<int>(std::min<std::size_t>(maxWidth, kMaxTextSide));
    GObjectPtr<PangoLayout> layout = fonts->layout(text, style, limit);
    if (!layout) return false;
    int measuredWidth = 0, measuredHeight = 0;
    pango_layout_get_pixel_size(layout.get(), &measuredWidth, &measuredHeight);
    int width = std::clamp(measuredWidth, 0, kMaxTextSide);
    int height = std::clamp(measuredHeight, 0, kMaxTextSide);
    if (width == 0 || height == 0) return false;
    auto [surface, context] = coverageSurface(width, height);
    if (!context) return false;
    // Brings the pango context in line with the cairo context's transform and font options; the
    // layout was made before that, so it must be told to drop what it has cached.
    pango_cairo_update_context(context.get(), fonts->context.get());
    pango_layout_context_changed(layout.get());
    cairo_set_source_rgba(context.get(), 0, 0, 0, 1);
    cairo_move_to(context.get(), 0, 0);
    pango_cairo_show_layout(context.get(), layout.get());
    // Pending drawing has to reach memory before the bytes are read directly.
    cairo_surface_flush(surface.get());

    const unsigned char* coverage = cairo_image_surface_get_data(surface.get());
    if (!coverage) return false;
    auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    // Clips at the right and bottom edges: text 60 pixels wide at left 200 in a picture 240 wide
    // draws 40 columns.
    std::size_t rows = std::min<std::size_t>(height, picture.height - top);
    std::size_t columns = std::min<std::size_t>(width, picture.width - left);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < columns; ++x) {
            // Rows are `stride` bytes apart, which can exceed the width because cairo pads them.
            unsigned a = coverage[y * stride + x];
            if (a == 0) continue;
            std::uint8_t* p = picture.pixel(left + x, top + y);
            p[0] = blend(p[0], style.colour.red, a);
            p[1] = blend(p[1], style.colour.green, a);
            p[2] = blend(p[2], style.colour.blue, a);
        }
    }
    return true;
}

TextMask mask(void* opaque, std::string_view text, const TextStyle& style, double halo,
              double angle) {
    const Fonts* fonts = static_cast<const Fonts*>(opaque);
    TextMask result;
    // An infinite or NaN angle would make the turned size NaN, which cannot be converted to int.
    if (text.empty() || !std::isfinite(angle)) return result;
    GObjectPtr<PangoLayout> layout = fonts->layout(text, style, 0);
    if (!layout) return result;
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout.get(), &textWidth, &textHeight);
    if (textWidth <= 0 || textHeight <= 0) return result;
    halo = std::clamp(halo, 0.0, 16.0);
    // The box around a turned rectangle: text of 100 by 20 at 30 degrees needs 86.6 + 10 by 50 +
    // 17.3, rounded up to 97 by 68. A halo of 2 gives a pad of 3 on each side, so the masks are
    // 103 by 74.
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    const double turnedWidth = textWidth * c + textHeight * s;
    const double turnedHeight = textWidth * s + textHeight * c;
    const int pad = static_cast<int>(std::ceil(halo)) + 1;
    const int width =
        std::clamp(static_cast<int>(std::ceil(turnedWidth)) + 2 * pad, 1, kMaxTextSide);
    const int height =
        std::clamp(static_cast<int>(std::ceil(turnedHeight)) + 2 * pad, 1, kMaxTextSide);
    auto [fillSurface, fill] = coverageSurface(width, height);
    auto [haloSurface, outline] = coverageSurface(width, height);
    if (!fill || !outline) return result;
    for (cairo_t* cr : {fill.get(), outline.get()}) {
        // The last transform applies to the text first: its middle moves to the origin, it turns
        // there, and then it moves to the middle of the surface. Both contexts get the same
        // transform, so halo and glyphs line up.
        cairo_translate(cr, width / 2.0, height / 2.0);
        cairo_rotate(cr, angle);
        cairo_translate(cr, -textWidth / 2.0, -textHeight / 2.0);
    }
    pango_cairo_update_context(fill.get(), fonts->context.get());
    pango_layout_context_changed(layout.get());

    cairo_move_to(outline.get(), 0, 0);
    pango_cairo_layout_path(outline.get(), layout.get());
    // A stroke is centred on the outline, so only half its width falls outside the glyph; doubling
    // it gives `halo` pixels there.
    cairo_set_line_width(outline.get(), 2 * halo);
    cairo_set_line_join(outline.get(), CAIRO_LINE_JOIN_ROUND);
    // The path is kept so that the fill can cover the glyph interiors the stroke leaves open.
    cairo_stroke_preserve(outline.get());
    cairo_fill(outline.get());
    cairo_surface_flush(haloSurface.get());

    cairo_move_to(fill.get(), 0, 0);
    pango_cairo_show_layout(fill.get(), layout.get());
    cairo_surface_flush(fillSurface.get());

    const unsigned char* fillBytes = cairo_image_surface_get_data(fillSurface.get());
    const unsigned char* haloBytes = cairo_image_surface_get_data(haloSurface.get());
    if (!fillBytes || !haloBytes) return result;
    result.width = width;
    result.height = height;
    // One stride serves both masks, as both surfaces have the same width and format.
    result.stride = cairo_image_surface_get_stride(fillSurface.get());
    std::size_t bytes = static_cast<std::size_t>(result.stride) * static_cast<std::size_t>(height);
    result.fill.assign(fillBytes, fillBytes + bytes);
    result.halo.assign(haloBytes, haloBytes + bytes);
    return result;
}

}  // namespace

}  // namespace sim::maps::drawing

// C linkage keeps the symbol's name plain, so that dlsym can find it by that string. The
// initialisers must follow the field order of TextStackApi.
extern "C" const sim::maps::drawing::detail::TextStackApi* duskveil_text_stack() {
    namespace d = sim::maps::drawing;
    static const d::detail::TextStackApi api{d::create, d::destroy, d::measure, d::draw, d::mask};
    return &api;
}
