// A picture painted from shapes and other pictures, in pixels: what a screen is drawn on
// before its text goes over it (text.h).
#pragma once

#include <cstddef>

#include "sim/maps/drawing/cairo_picture.h"
#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/drawing/map_picture.h"

namespace sim::maps::drawing {

class Canvas {
  public:
    // Filled with the background; an empty canvas (every call does nothing, picture() is
    // empty) when cairo refuses the size.
    Canvas(std::size_t width, std::size_t height, const Rgb& background);

    void fillRect(double x, double y, double width, double height, const Rgb& colour,
                  double alpha = 1);
    void fillRoundedRect(double x, double y, double width, double height, double radius,
                         const Rgb& colour, double alpha = 1);
    void strokeRoundedRect(double x, double y, double width, double height, double radius,
                           double line, const Rgb& colour);
    // Everything outside a rectangle of the canvas's size with corners of that radius.
    void fillOutsideRoundedCorners(double radius, const Rgb& colour);
    // The picture with its top left corner at (left, top), clipped to the canvas.
    void place(const MapPicture& picture, std::size_t left, std::size_t top);

    MapPicture picture() const;

  private:
    void roundedPath(double x, double y, double width, double height, double radius);

    detail::Surface surface_;
    detail::Context cr_;
};

}  // namespace sim::maps::drawing
