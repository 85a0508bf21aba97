#include "sim/apps/booted/screen_frames.h"

#include <cstring>

#include "sim/apps/protocol/frame_pixels.h"

namespace sim::apps {

namespace {
using json = nlohmann::ordered_json;
using sim::maps::drawing::MapPicture;
}  // namespace

MapPicture magnified(const MapPicture& picture, unsigned scale) {
    if (scale <= 1) return picture;
    MapPicture out;
    out.width = picture.width * scale;
    out.height = picture.height * scale;
    out.rgba.resize(out.width * out.height * 4);
    for (std::size_t y = 0; y < picture.height; ++y) {
        std::uint8_t* row = out.pixel(0, y * scale);
        for (std::size_t x = 0; x < picture.width; ++x) {
            for (unsigned copy = 0; copy < scale; ++copy)
                std::memcpy(row + (x * scale + copy) * 4, picture.pixel(x, y), 4);
        }
        for (unsigned copy = 1; copy < scale; ++copy)
            std::memcpy(out.pixel(0, y * scale + copy), row, out.width * 4);
    }
    return out;
}

json ScreenFrames::frame(const ScreenContent& content, unsigned long long since, unsigned scale) {
    const bool sameInputs = last_ && last_->scale == scale && last_->content == content;
    if (!sameInputs) {
        MapPicture picture = magnified(drawScreen(content, 1), scale);
        // Inputs that changed may still draw the very same picture (a look's name changed, its
        // colours did not): the reader then keeps the frame it has.
        const bool samePicture = last_ && last_->picture.width == picture.width &&
                                 last_->picture.height == picture.height &&
                                 last_->picture.rgba == picture.rgba;
        const unsigned long long generation = samePicture ? last_->generation : ++generations_;
        last_ = Drawn{content, scale, std::move(picture), generation};
    }
    json answer{{"generation", last_->generation},
                {"width", last_->picture.width},
                {"height", last_->picture.height},
                {"scale", scale}};
    if (since != last_->generation) answer["rgba"] = encodeFramePixels(last_->picture.rgba);
    return answer;
}

}  // namespace sim::apps
