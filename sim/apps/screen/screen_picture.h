// An app's screen as one picture: every map it shows, each under a caption strip naming its
// class, one below the other; an app without maps shows a page with the last URL it was given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/maps/drawing/map_look.h"
#include "sim/maps/drawing/map_picture.h"

namespace sim::apps {

struct ScreenItem {
    std::string caption;  // the map's class
    sim::maps::drawing::MapLook look;
    bool operator==(const ScreenItem&) const = default;
};

inline constexpr std::size_t kCaptionStripHeight = 16;

// Maps drawn at the snapshot size, in the town of `seed` (the app's bundle identifier);
// `pageText` is shown when there is no map (none: "no URL yet").
sim::maps::drawing::MapPicture drawScreen(const std::string& seed,
                                          const std::vector<ScreenItem>& maps,
                                          const std::optional<std::string>& pageText);

}  // namespace sim::apps
