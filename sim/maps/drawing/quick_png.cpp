#include "sim/maps/drawing/quick_png.h"

#include <png.h>
#include <zlib.h>

namespace sim::maps::drawing {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flushNothing(png_structp) {}

// libpng's structures for one write, freed however the write ends.
class PngWrite {
  public:
    PngWrite() : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngWrite() { png_destroy_write_struct(&png_, &info_); }
    PngWrite(const PngWrite&) = delete;
    PngWrite& operator=(const PngWrite&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Runs the write; false when libpng reports an error. Everything libpng may jump over is made
// by the caller, before setjmp, and holds no resource of this frame.
bool writeRows(const PngWrite& write, const MapPicture& picture, const std::vector<png_bytep>& rows,
               std::vector<std::uint8_t>& out) {
    png_structp png = write.png();
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, write.info(), static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, write.info());
    // The rows are RGBA; the fourth byte of each pixel is dropped as it is written.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePngQuickly(const MapPicture& picture) {
    if (picture.width == 0 || picture.height == 0 ||
        picture.rgba.size() != picture.width * picture.height * 4)
        return std::nullopt;
    PngWrite write;
    if (!write.png() || !write.info()) return std::nullopt;
    std::vector<png_bytep> rows(picture.height);
    for (std::size_t y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(picture.pixel(0, y));
    std::vector<std::uint8_t> out;
    out.reserve(picture.width * picture.height);
    if (!writeRows(write, picture, rows, out)) return std::nullopt;
    return out;
}

}  // namespace sim::maps::drawing
