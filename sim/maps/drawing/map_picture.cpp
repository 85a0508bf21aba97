/*
 * Handles pictures as plain RGBA buffers: inverts, measures, tiles and edits them, and takes them
 * to and from PNG through the platform's image calls. The code counts on rgba holding exactly
 * width * height * 4 bytes with no padding between rows, so width, height and buffer must change
 * together. contactSheet lays out its cells and leaves the copying and clipping to placePicture.
 */
#include "sim/maps/drawing/map_picture.h"

#include <algorithm>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/CGColorSpace.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"

namespace sim::maps::drawing {

void invertColours(MapPicture& picture) {
    // Steps over whole pixels and touches their first three bytes, so a sample of 245 becomes 10
    // and alpha keeps its value.
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        for (std::size_t k = 0; k < 3; ++k)
            picture.rgba[i + k] = static_cast<std::uint8_t>(255 - picture.rgba[i + k]);
    }
}

double meanLuminance(const MapPicture& picture) {
    std::size_t pixels = picture.width * picture.height;
    // An empty picture counts as black, which also avoids dividing by zero below.
    if (pixels == 0) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &picture.rgba[i * 4];
        sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
    return sum / (255.0 * static_cast<double>(pixels));
}

// The pointers must not be null. No pictures or no columns give an empty sheet.
MapPicture contactSheet(const std::vector<const MapPicture*>& pictures, std::size_t columns,
                        std::size_t gap, std::uint8_t background) {
    MapPicture sheet;
    if (pictures.empty() || columns == 0) return sheet;
    std::size_t cellWidth = 0, cellHeight = 0;
    for (const MapPicture* p : pictures) {
        cellWidth = std::max(cellWidth, p->width);
        cellHeight = std::max(cellHeight, p->height);
    }
    // Rounds up, so that a last row that is only partly filled still counts: 7 pictures in 3
    // columns give (7 + 2) / 3 = 3 rows.
    std::size_t rows = (pictures.size() + columns - 1) / columns;
    // One gap before the first cell and one after each cell: 3 columns of 240 with a gap of 10
    // give 10 + 3 * 250 = 760.
    sheet.width = gap + columns * (cellWidth + gap);
    sheet.height = gap + rows * (cellHeight + gap);
    sheet.rgba.assign(sheet.width * sheet.height * 4, background);
    // The fill above wrote the background into alpha as well; this makes the sheet opaque again.
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        const MapPicture& p = *pictures[n];
        // With 3 columns, picture 4 goes to column 1 of row 1, counting from 0; smaller pictures
        // sit at the top left of their cell.
        std::size_t left = gap + (n % columns) * (cellWidth + gap);
        std::size_t top = gap + (n / columns) * (cellHeight + gap);
        placePicture(sheet, p, left, top);
    }
    return sheet;
}

void setPixel(MapPicture& picture, std::size_t x, std::size_t y, const Rgb& colour) {
    if (x >= picture.width || y >= picture.height) return;
    std::uint8_t* p = picture.pixel(x, y);
    // Adding 0.5 rounds to the nearest byte. The components must be within 0...1, as they are not
    // clamped here.
    p[0] = static_cast<std::uint8_t>(colour.red * 255 + 0.5);
    p[1] = static_cast<std::uint8_t>(colour.green * 255 + 0.5);
    p[2] = static_cast<std::uint8_t>(colour.blue * 255 + 0.5);
    p[3] = 255;
}

void placePicture(MapPicture& sheet, const MapPicture& picture, std::size_t left, std::size_t top) {
    // Also keeps the unsigned subtractions below from wrapping round to huge sizes.
    if (left >= sheet.width || top >= sheet.height) return;
    std::size_t width = std::min(picture.width, sheet.width - left);
    std::size_t height = std::min(picture.height, sheet.height - top);
    for (std::size_t y = 0; y < height; ++y)
        std::copy_n(picture.pixel(0, y), width * 4, sheet.pixel(left, top + y));
}

std::optional<std::vector<std::uint8_t>> encodePng(const MapPicture& picture) {
    if (picture.width == 0 || picture.height == 0) return std::nullopt;
    CGColorSpacePtr space(CGColorSpaceCreateDeviceRGB());
    // The provider reads the picture's own bytes and has no release callback; the picture outlives
    // it, as the PNG is finished before this function returns.
    CGDataProviderPtr provider(
        CGDataProviderCreateWithData(nullptr, picture.rgba.data(), picture.rgba.size(), nullptr));
    // The fourth byte of each pixel is skipped, so the PNG comes out opaque whatever alpha holds.
    CGImagePtr image(CGImageCreate(picture.width, picture.height, 8, 32, picture.width * 4,
                                   space.get(), kCGImageAlphaNoneSkipLast, provider.get(), nullptr,
                                   false, kCGRenderingIntentDefault));
    if (!image) return std::nullopt;
    objc::Ref<NSData> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(image.get()));
    if (!png) return std::nullopt;
    return png->bytes();
}

std::optional<MapPicture> decodePng(const std::vector<std::uint8_t>& bytes) {
    objc::Ref<UIImage> image = UIImage::imageWithData(NSData::dataWithBytes(bytes));
    if (!image || !image->CGImage()) return std::nullopt;
    MapPicture picture;
    picture.width = CGImageGetWidth(image->CGImage());
    picture.height = CGImageGetHeight(image->CGImage());
    picture.rgba.assign(picture.width * picture.height * 4, 0);
    CGColorSpacePtr space(CGColorSpaceCreateDeviceRGB());
    // The context draws straight into the picture's buffer, which must therefore have its full
    // size first and not be resized while the context lives.
    CGContextPtr context(CGBitmapContextCreate(picture.rgba.data(), picture.width, picture.height,
                                               8, picture.width * 4, space.get(),
                                               kCGImageAlphaPremultipliedLast));
    if (!context) return std::nullopt;
    CGContextDrawImage(
        context.get(),
        CGRectMake(0, 0, static_cast<CGFloat>(picture.width), static_cast<CGFloat>(picture.height)),
        image->CGImage());
    return picture;
}

}  // namespace sim::maps::drawing
