// Between cairo's image surfaces and pictures: the few lines the map and the canvas share.
#pragma once

#include <cairo.h>

#include <memory>

#include "sim/maps/drawing/map_picture.h"

namespace sim::maps::drawing::detail {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// An opaque RGB surface of that many pixels, or none when cairo refuses (it answers an error
// surface rather than null, so the status is checked).
Surface rgbSurface(std::size_t width, std::size_t height);

// The surface's pixels as a picture (RGBA, opaque).
MapPicture pictureOf(cairo_surface_t* surface);

// Copies the picture into the surface with its top left corner at (left, top), clipped.
void copyInto(cairo_surface_t* surface, const MapPicture& picture, std::size_t left,
              std::size_t top);

}  // namespace sim::maps::drawing::detail
