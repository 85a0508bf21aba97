/*
 * Makes cairo surfaces and copies pixels between them and pictures by working on the surface's
 * memory directly. Because cairo does not see such access, a surface is flushed before its memory
 * is touched and marked dirty after it is written.
 */
#include "sim/maps/drawing/cairo_picture.h"

#include <algorithm>
#include <cstdint>

namespace sim::maps::drawing::detail {

namespace {
constexpr std::size_t kMaxSide = 32767;  // cairo's limit
}

Surface rgbSurface(std::size_t width, std::size_t height) {
    // Checked before the casts to int below, so no size is cut short there; a side of 32768 is
    // already refused.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                               static_cast<int>(height)));
    // The error surface is still owned here, so returning null also releases it.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

MapPicture pictureOf(cairo_surface_t* surface) {
    MapPicture picture;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return picture;
    const auto width = static_cast<std::size_t>(cairo_image_surface_get_width(surface));
    const auto height = static_cast<std::size_t>(cairo_image_surface_get_height(surface));
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        // Rows are found by the stride, which may be larger than width * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        std::uint8_t* out = picture.pixel(0, y);
        for (std::size_t x = 0; x < width; ++x, out += 4) {
            // An RGB24 pixel is one 32-bit word with red in bits 16 to 23, green below it and blue
            // lowest: 0x00FF8040 gives 255, 128, 64. The top byte is unused, hence the fixed
            // alpha.
            std::uint32_t p = row[x];
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = 255;
        }
    }
    return picture;
}

void copyInto(cairo_surface_t* surface, const MapPicture& picture, std::size_t left,
              std::size_t top) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    const auto width = static_cast<std::size_t>(cairo_image_surface_get_width(surface));
    const auto height = static_cast<std::size_t>(cairo_image_surface_get_height(surface));
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    // Must come before the subtractions below, which are unsigned and would wrap. On a surface 100
    // wide, a picture 20 wide at left 90 keeps 10 columns.
    if (left >= width || top >= height) return;
    const std::size_t columns = std::min(picture.width, width - left);
    const std::size_t rows = std::min(picture.height, height - top);
    for (std::size_t y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + (top + y) * stride) + left;
        const std::uint8_t* in = picture.pixel(0, y);
        // Replaces the pixel without blending; the picture's alpha is ignored.
        for (std::size_t x = 0; x < columns; ++x, in += 4)
            row[x] = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace sim::maps::drawing::detail
