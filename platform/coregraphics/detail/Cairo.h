// Owning handles for cairo's objects, and surface creation that checks for cairo's error
// surfaces (cairo answers an error object instead of a null). Only this folder's .cpp files
// include this header.
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/coregraphics/CGBitmapContext.h"

namespace coregraphics::detail {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
};
struct CairoRelease {
    void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
};
struct PatternRelease {
    void operator()(cairo_pattern_t* pattern) const noexcept { cairo_pattern_destroy(pattern); }
};
struct PathRelease {
    void operator()(cairo_path_t* path) const noexcept { cairo_path_destroy(path); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using SharedSurface = std::shared_ptr<cairo_surface_t>;
using Cairo = std::unique_ptr<cairo_t, CairoRelease>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternRelease>;
using Path = std::unique_ptr<cairo_path_t, PathRelease>;

// A new image surface, cleared to transparent; none when cairo refuses the size or memory.
inline Surface createImageSurface(cairo_format_t format, long width, long height) {
    constexpr auto most = static_cast<long>(kMaxSurfaceSide);
    if (width < 0 || height < 0 || width > most || height > most) return nullptr;
    Surface surface(
        cairo_image_surface_create(format, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

// A drawing context on a surface; none when cairo refuses.
inline Cairo createCairo(cairo_surface_t* surface) {
    Cairo cr(cairo_create(surface));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return cr;
}

}  // namespace coregraphics::detail
