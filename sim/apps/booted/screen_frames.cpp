#include "sim/apps/booted/screen_frames.h"

#include "sim/apps/protocol/frame_pixels.h"

namespace sim::apps {

namespace {
using json = nlohmann::ordered_json;
using sim::maps::drawing::MapPicture;
}  // namespace

json ScreenFrames::frame(const ScreenContent& content, unsigned long long since, unsigned scale) {
    const bool sameInputs = last_ && last_->scale == scale && last_->content == content;
    if (!sameInputs) {
        MapPicture picture = drawScreen(content, static_cast<int>(scale));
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
