// The frames a booted app hands a recorder: its screen as raw pixels with a generation number
// that changes only when the picture does, so a reader that holds the current generation gets
// no pixels at all, and an unchanged screen is neither drawn again nor sent again.
//
// Not thread-safe: the app's screen calls it with the app's lock held.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/apps/screen/screen_picture.h"

namespace sim::apps {

class ScreenFrames {
  public:
    // The answer's members for a reader that holds generation `since` (0: none): "generation",
    // "width", "height", "scale", and "rgba" (base64 of the pixels) only when the reader's
    // generation is not the current one.
    nlohmann::ordered_json frame(const ScreenContent& content, unsigned long long since,
                                 unsigned scale);

  private:
    struct Drawn {
        ScreenContent content;
        unsigned scale = 1;
        sim::maps::drawing::MapPicture picture;
        unsigned long long generation = 0;
    };
    std::optional<Drawn> last_;
    unsigned long long generations_ = 0;
};

}  // namespace sim::apps
