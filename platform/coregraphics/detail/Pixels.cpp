/*
 * Turns a bitmap's bytes into a cairo surface, either pixel for pixel or shrunk. Both ways read
 * pixels through premultipliedPixel, so what follows sees one word format whatever the source
 * layout. Shrinking works one axis at a time: spansFor lists the source pixels and weights behind
 * each output column and row, a horizontal pass sums along the rows, and a vertical pass combines
 * those sums and divides once.
 */
#include "platform/coregraphics/detail/Pixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace coregraphics::detail {

Surface decodeToSurface(const CGImage& image) {
    Surface surface = createImageSurface(CAIRO_FORMAT_ARGB32, static_cast<long>(image.width),
                                         static_cast<long>(image.height));
    if (!surface) return nullptr;
    // cairo requires a flush before its pixels are touched directly and a mark-dirty call
    // afterwards, so the writes have to stay between the two.
    cairo_surface_flush(surface.get());
    unsigned char* out = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const PixelLayout layout = layoutOf(image);
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* in = image.bytes.data() + y * image.bytesPerRow;
        // The stride is in bytes and may exceed four times the width, so the row is found before
        // the cast. ARGB32 is a native-endian word, so storing whole words puts the channels right
        // on either byte order.
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::size_t x = 0; x < image.width; ++x, in += layout.bytesPerPixel) {
            row[x] = premultipliedPixel(in, layout);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

namespace {

// The source spans that make up one destination pixel along an axis, with their weights in
// source-pixel units (a fully covered source pixel weighs 1).
struct Span {
    // Index of the source pixel that weights[0] belongs to; the others follow consecutively.
    long first = 0;
    std::vector<double> weights;
};

// Cuts the source axis into outLength equal stretches; outLength must be at least 1. Five pixels
// into two gives a step of 2.5: the first span starts at 0 with weights 1, 1, 0.5 and the second
// at 2 with 0.5, 1, 1. The shared middle pixel is split, and each span's weights add up to the
// step, which the final division by area relies on.
std::vector<Span> spansFor(long sourceLength, long outLength) {
    std::vector<Span> spans(static_cast<std::size_t>(outLength));
    const double step = static_cast<double>(sourceLength) / static_cast<double>(outLength);
    for (long k = 0; k < outLength; ++k) {
        // Integer bounds where the division is exact, so whole pixels weigh exactly 1.
        const double start = static_cast<double>(k * sourceLength) / static_cast<double>(outLength);
        const double end = std::min(static_cast<double>(sourceLength), start + step);
        Span& span = spans[static_cast<std::size_t>(k)];
        span.first = static_cast<long>(std::floor(start));
        // The last index is inclusive: an end of exactly 2 stops at pixel 1, as pixel 2 is only
        // touched. The minimum keeps the index inside the source row or column.
        const long last = std::min(sourceLength - 1, static_cast<long>(std::ceil(end)) - 1);
        for (long i = span.first; i <= last; ++i) {
            const double w =
                std::min(end, static_cast<double>(i + 1)) - std::max(start, static_cast<double>(i));
            span.weights.push_back(std::max(0.0, w));
        }
    }
    return spans;
}

}  // namespace

Surface areaAverage(const CGImage& image, long outWidth, long outHeight) {
    const long width = static_cast<long>(image.width);
    const long height = static_cast<long>(image.height);
    Surface result = createImageSurface(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
    // A failed surface is passed on as none, and an empty bitmap gives the cleared surface; going
    // on with a zero side would make the area below zero.
    if (!result || width == 0 || height == 0) return result;
    const PixelLayout layout = layoutOf(image);
    // One source row at a time in cairo's words: the bitmap is never decoded whole, so one
    // wider or taller than any surface still shrinks into one.
    std::vector<std::uint32_t> source(image.width);

    const auto columns = spansFor(width, outWidth);
    const auto rows = spansFor(height, outHeight);
    // Horizontal pass: per source row, the weighted channel sums of each output column.
    std::vector<double> horizontal(static_cast<std::size_t>(height * outWidth * 4));
    for (long y = 0; y < height; ++y) {
        const std::uint8_t* in =
            image.bytes.data() + static_cast<std::size_t>(y) * image.bytesPerRow;
        // Averaging premultiplied samples lets a fully transparent pixel add no colour, so its
        // hidden colour cannot tint the edges of a shape.
        for (std::size_t x = 0; x < image.width; ++x, in += layout.bytesPerPixel)
            source[x] = premultipliedPixel(in, layout);
        double* sums = horizontal.data() + y * outWidth * 4;
        for (long k = 0; k < outWidth; ++k) {
            const Span& span = columns[static_cast<std::size_t>(k)];
            double a = 0, r = 0, g = 0, b = 0;
            for (std::size_t i = 0; i < span.weights.size(); ++i) {
                const std::uint32_t p = source[span.first + static_cast<long>(i)];
                const double w = span.weights[i];
                a += w * (p >> 24), r += w * ((p >> 16) & 0xFF), g += w * ((p >> 8) & 0xFF),
                    b += w * (p & 0xFF);
            }
            // Sums stay unrounded and undivided here, in the order alpha, red, green, blue that
            // the vertical pass packs, so rounding happens only once per output channel.
            sums[k * 4 + 0] = a, sums[k * 4 + 1] = r, sums[k * 4 + 2] = g, sums[k * 4 + 3] = b;
        }
    }
    // Vertical pass, then one division by the footprint's area, so exact sums stay exact.
    const double area = (static_cast<double>(width) / static_cast<double>(outWidth)) *
                        (static_cast<double>(height) / static_cast<double>(outHeight));
    unsigned char* out = cairo_image_surface_get_data(result.get());
    const int outStride = cairo_image_surface_get_stride(result.get());
    // Shrinking 2 × 2 to a single pixel has an area of 4: alphas 255, 255, 0, 0 sum to 510, and
    // 127.5 rounds to 128. The clamp keeps a channel from spilling into its neighbour when the
    // word is packed.
    auto toByte = [area](double sum) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(sum / area), 0L, 255L));
    };
    for (long k = 0; k < outHeight; ++k) {
        const Span& span = rows[static_cast<std::size_t>(k)];
        auto* row = reinterpret_cast<std::uint32_t*>(out + k * outStride);
        for (long x = 0; x < outWidth; ++x) {
            double channel[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < span.weights.size(); ++i) {
                // The horizontal sums hold outWidth groups of four per source row, so the row
                // index is a source row while x is already an output column.
                const double* sums =
                    horizontal.data() + ((span.first + static_cast<long>(i)) * outWidth + x) * 4;
                for (int c = 0; c < 4; ++c) channel[c] += span.weights[i] * sums[c];
            }
            row[x] = (toByte(channel[0]) << 24) | (toByte(channel[1]) << 16) |
                     (toByte(channel[2]) << 8) | toByte(channel[3]);
        }
    }
    cairo_surface_mark_dirty(result.get());
    return result;
}

}  // namespace coregraphics::detail
