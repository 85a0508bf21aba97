/*
 * Keeps one encoded picture with the content and scale it was drawn from, and redraws when a
 * request differs in either. Only shot renews the time of asking, so drawAhead cannot prolong its
 * own watch.
 */
#include "sim/apps/booted/screen_shots.h"

#include "sim/maps/drawing/quick_png.h"

namespace sim::apps {

const ScreenShots::Shot* ScreenShots::shot(const ScreenContent& content, int scale,
                                           Clock::time_point now) {
    lastAsked_ = now;
    if (!last_ || last_->scale != scale || !(last_->content == content)) draw(content, scale);
    return last_ ? &*last_ : nullptr;
}

void ScreenShots::drawAhead(const ScreenContent& content, Clock::time_point now) {
    if (!last_ || !lastAsked_ || now - *lastAsked_ > kWatchedFor) return;
    if (last_->content == content) return;
    draw(content, last_->scale);
}

void ScreenShots::draw(const ScreenContent& content, int scale) {
    ++drawn_;
    sim::maps::drawing::MapPicture screen = drawScreen(content, scale);
    std::optional<std::vector<std::uint8_t>> png = sim::maps::drawing::encodePngQuickly(screen);
    if (!png) {
        // With no shot kept, drawAhead stays idle and the next request tries to encode again.
        last_.reset();
        return;
    }
    last_ = Shot{content,      scale,         std::move(*png),
                 screen.width, screen.height, sim::maps::drawing::meanLuminance(screen)};
}

}  // namespace sim::apps
