// An app's screen as a phone shows it: a portrait screen of 390 by 844 points with rounded
// corners, drawn at 1, 2 or 3 pixels per point. A status bar (always 9:41 with a full
// battery, so two screenshots of one state are alike), the app's title bar, and below them the
// app's maps filling the rest (two maps share it, one above the other), each under a strip
// naming its class; an app without maps shows a page with the last URL it was given (Mail a
// message, Safari a web page). All text is drawn in one family with pango (text.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/maps/drawing/map_look.h"
#include "sim/maps/drawing/map_picture.h"

namespace sim::apps {

inline constexpr double kScreenWidth = 390;
inline constexpr double kScreenHeight = 844;
inline constexpr double kStatusBarHeight = 47;
inline constexpr double kTitleBarHeight = 44;
inline constexpr double kHomeBarHeight = 34;
inline constexpr double kCaptionHeight = 22;  // the strip above each map naming its class
inline constexpr int kDefaultScreenScale = 2;

struct ScreenItem {
    std::string caption;  // the map's class
    sim::maps::drawing::MapLook look;
    bool operator==(const ScreenItem&) const = default;
};

struct ScreenContent {
    std::string seed;   // the town the maps show: the app's bundle identifier
    std::string title;  // the app's name, in its title bar
    std::vector<ScreenItem> maps;
    std::optional<std::string> lastURL;  // the page of an app without maps
    bool operator==(const ScreenContent&) const = default;
};

// Where the i-th of `count` maps sits on the screen, in points (below its caption strip).
struct ScreenFrame {
    double left = 0, top = 0, width = 0, height = 0;
};
ScreenFrame mapFrame(std::size_t index, std::size_t count);

// The screen at the scale (1...3; any other draws at 2).
sim::maps::drawing::MapPicture drawScreen(const ScreenContent& content,
                                          int scale = kDefaultScreenScale);

}  // namespace sim::apps
