/*
 * Makes a drawing context over pixel memory and reads back its settings and pixels. Each context
 * pairs the visible bitmap, in the layout the caller asked for, with a shadow surface in cairo's
 * own format. A paint in CGContext.cpp loads the touched region from the bitmap into the shadow,
 * draws there and stores it back, so the bitmap holds the current pixels between calls.
 */
#include "platform/coregraphics/CGBitmapContext.h"

#include <cstring>
#include <limits>
#include <memory>

#include "platform/coregraphics/detail/ContextData.h"
#include "platform/coregraphics/detail/ImageData.h"

using namespace coregraphics::detail;

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, std::uint32_t bitmapInfo) {
    if (bitsPerComponent != 8 || !contextLayoutAccepted(space, bitmapInfo)) return nullptr;
    if (width == 0 || height == 0) return nullptr;
    // Past this check both sides fit the int that cairo takes, and width * 4 cannot overflow.
    if (width > coregraphics::kMaxSurfaceSide || height > coregraphics::kMaxSurfaceSide)
        return nullptr;
    if (bytesPerRow == 0 && !data) bytesPerRow = width * 4;  // the context chooses
    if (bytesPerRow < width * 4) return nullptr;
    // bytesPerRow * height sizes the context's own memory below, so the product must not wrap.
    if (bytesPerRow > std::numeric_limits<std::size_t>::max() / height) return nullptr;

    const CGImageAlphaInfo info = alphaInfoOf(bitmapInfo);
    const cairo_format_t format = skipsAlpha(info) ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    const int stride = cairo_format_stride_for_width(format, static_cast<int>(width));
    if (stride <= 0) return nullptr;
    // Left uninitialised: a paint loads its region from the bitmap before it draws there.
    auto shadowMemory =
        std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(stride) * height);
    Surface shadow(cairo_image_surface_create_for_data(
        shadowMemory.get(), format, static_cast<int>(width), static_cast<int>(height), stride));
    if (cairo_surface_status(shadow.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    Cairo cairo = createCairo(shadow.get());
    if (!cairo) return nullptr;

    auto context = std::make_unique<CGContext>();
    if (!data) {
        context->ownMemory.assign(bytesPerRow * height, 0);
        data = context->ownMemory.data();
    }
    context->data = static_cast<std::uint8_t*>(data);
    context->width = width;
    context->height = height;
    context->bytesPerRow = bytesPerRow;
    context->alphaInfo = info;
    context->bitmapInfo = bitmapInfo;
    context->space = space;
    // Moving the pointer leaves the pixels at the same address, which the shadow surface still
    // refers to.
    context->shadowMemory = std::move(shadowMemory);
    context->shadow = std::move(shadow);
    context->cairo = std::move(cairo);
    // User space: origin bottom-left, y up, over cairo's top-left, y-down device space.
    cairo_matrix_t flip;
    // With height 100, user point (0, 0) lands at device y = 100, and user y = 30 at 70.
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, static_cast<double>(height));
    cairo_set_matrix(context->cairo.get(), &flip);
    cairo_set_fill_rule(context->cairo.get(), CAIRO_FILL_RULE_WINDING);
    return context.release();
}

void* CGBitmapContextGetData(CGContextRef context) {
    return context ? context->data : nullptr;
}
std::size_t CGBitmapContextGetWidth(CGContextRef context) {
    return context ? context->width : 0;
}
std::size_t CGBitmapContextGetHeight(CGContextRef context) {
    return context ? context->height : 0;
}
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef context) {
    return context ? context->bytesPerRow : 0;
}
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context) {
    return context ? context->alphaInfo : kCGImageAlphaNone;
}

CGImageRef CGBitmapContextCreateImage(CGContextRef context) {
    if (!context) return nullptr;
    const std::size_t row = context->width * 4;
    // Rows are packed, dropping any padding: at width 10 and bytesPerRow 64, 40 bytes are taken
    // from offsets 0, 64, 128 and so on.
    std::vector<std::uint8_t> bytes(row * context->height);
    for (std::size_t y = 0; y < context->height; ++y)
        std::memcpy(bytes.data() + y * row, context->data + y * context->bytesPerRow, row);
    return makeImage(context->width, context->height, 32, row, context->space, context->bitmapInfo,
                     std::move(bytes));
}
