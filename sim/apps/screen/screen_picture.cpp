#include "sim/apps/screen/screen_picture.h"

#include <algorithm>

#include "sim/apps/screen/caption_text.h"
#include "sim/maps/drawing/map_drawing.h"

namespace sim::apps {

namespace {

using sim::maps::drawing::MapPicture;
using sim::maps::drawing::Rgb;
namespace drawing = sim::maps::drawing;

constexpr Rgb kStripColour{0.25, 0.25, 0.27};
constexpr Rgb kCaptionColour{0.95, 0.95, 0.95};
constexpr Rgb kPageColour{1, 1, 1};
constexpr Rgb kPageTextColour{0.1, 0.1, 0.4};
constexpr std::size_t kPageTextScale = 2;
constexpr auto kMapWidth = static_cast<std::size_t>(drawing::kSnapshotWidth);
constexpr auto kMapHeight = static_cast<std::size_t>(drawing::kSnapshotHeight);

MapPicture blank(std::size_t width, std::size_t height, const Rgb& colour) {
    MapPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) drawing::setPixel(picture, x, y, colour);
    }
    return picture;
}

// The page of an app without maps: its text wrapped to the page's width.
MapPicture drawPage(const std::string& text) {
    MapPicture page = blank(kMapWidth, kMapHeight, kPageColour);
    const std::size_t perLine = (page.width - 8) / captionAdvance(kPageTextScale);
    const std::size_t lineHeight = (kGlyphHeight + 2) * kPageTextScale;
    std::size_t y = 8;
    for (std::size_t start = 0; start < text.size() && y + lineHeight <= page.height;
         start += perLine) {
        drawCaption(page, 4, y, std::string_view(text).substr(start, perLine), kPageTextColour,
                    kPageTextScale);
        y += lineHeight;
    }
    return page;
}

}  // namespace

MapPicture drawScreen(const std::string& seed, const std::vector<ScreenItem>& maps,
                      const std::optional<std::string>& pageText) {
    const std::size_t cell = kCaptionStripHeight + kMapHeight;
    const std::size_t count = std::max<std::size_t>(maps.size(), 1);
    MapPicture screen = blank(kMapWidth, cell * count, kStripColour);
    if (maps.empty()) {
        drawCaption(screen, 4, 4, "LAST URL", kCaptionColour, 2);
        drawing::placePicture(screen, drawPage(pageText.value_or("no URL yet")), 0,
                              kCaptionStripHeight);
        return screen;
    }
    for (std::size_t i = 0; i < maps.size(); ++i) {
        drawCaption(screen, 4, i * cell + 3, maps[i].caption, kCaptionColour, 2);
        MapPicture map = drawing::drawMap(
            *drawing::sharedScene(seed, drawing::kSnapshotWidth, drawing::kSnapshotHeight),
            maps[i].look);
        drawing::placePicture(screen, map, 0, i * cell + kCaptionStripHeight);
    }
    return screen;
}

}  // namespace sim::apps
