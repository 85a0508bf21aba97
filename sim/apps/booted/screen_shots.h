// The screenshots a booted app writes. The last one is kept as PNG bytes with what it shows,
// so a screen asked for again unchanged (a second tab, a second event of one display pass) is
// neither drawn nor encoded again. And the app draws ahead: once a display pass has changed
// what the screen shows, an app whose screen was asked for lately draws the new screen at the
// scale last asked for, while the news of the change is still on its way to whoever watches,
// so their request finds it drawn.
//
// Not thread-safe: the app's screen calls it with the app's lock held.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/apps/screen/screen_picture.h"

namespace sim::apps {

class ScreenShots {
  public:
    using Clock = std::chrono::steady_clock;
    // How long after a screenshot the app still draws ahead: a console or a script that asked
    // for one lately is taken to be watching.
    static constexpr std::chrono::seconds kWatchedFor{60};

    struct Shot {
        ScreenContent content;
        int scale = kDefaultScreenScale;
        std::vector<std::uint8_t> png;
        std::size_t width = 0, height = 0;
        double luminance = 0;
    };

    // The screen showing `content` at `scale`, asked for at `now`: the kept shot when it shows
    // just that, else drawn and encoded now; none when it cannot be encoded.
    const Shot* shot(const ScreenContent& content, int scale, Clock::time_point now);
    // After a display pass that changed the screen: draws it at the last scale asked for when
    // a screenshot was asked for within kWatchedFor of `now` and the kept one shows otherwise.
    void drawAhead(const ScreenContent& content, Clock::time_point now);

    // How many screens were drawn and encoded so far.
    std::size_t drawn() const { return drawn_; }

  private:
    void draw(const ScreenContent& content, int scale);

    std::optional<Shot> last_;
    std::optional<Clock::time_point> lastAsked_;
    std::size_t drawn_ = 0;
};

}  // namespace sim::apps
