// The town a map shows: a scene generated from a seed (an app's bundle identifier), so every
// app shows a part of town of its own and the same seed always gives the same scene. Street
// blocks between local streets, arterials and a highway, a river or a coast, a lake, parks,
// points of interest, a rail line with stations and the names of the localities; every one of
// them carries a name, and the names are placed as labels that never overlap each other or
// the icons. Every feature has a leaf feature type of the style format (scene_kinds.h), so a
// look colours it by its type.
//
// A scene is laid out in points for one size and drawn at one scale (pixels per point); its
// labels' text is rendered once, when it is generated, so drawing it again in another look
// costs only the painting (see map_drawing.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/maps/drawing/scene_kinds.h"
#include "sim/maps/drawing/text.h"

namespace sim::maps::drawing {

struct Point {
    double x = 0, y = 0;  // points, y down
};

struct SceneArea {
    Feature feature;  // Land, Blocks, Park, Water, a point of interest's ground
    std::vector<Point> outline;
    std::string name;  // "" for a street block
};

struct SceneLine {
    Feature feature;  // a road, the rail line, or Water for a river
    std::vector<Point> points;
    std::string name;
    double width = 0;  // points, for a river; roads and rails take theirs from the look
};

struct ScenePlace {
    Feature feature;  // a point of interest, a station, a locality or neighbourhood
    Point at;
    std::string name;
};

struct Box {
    double left = 0, top = 0, width = 0, height = 0;  // points
    bool overlaps(const Box& other) const {
        return left < other.left + other.width && other.left < left + width &&
               top < other.top + other.height && other.top < top + height;
    }
};

struct SceneLabel {
    Feature feature;
    std::string text;
    Box box;  // where the mask goes, in points
    bool hasIcon = false;
    Point icon;     // the icon's centre
    TextMask mask;  // at the scene's scale
};

struct MapScene {
    double width = 0, height = 0;  // points
    double scale = 1;              // pixels per point
    std::vector<SceneArea> areas;  // in drawing order within each feature type
    std::vector<SceneLine> lines;
    std::vector<ScenePlace> places;
    std::vector<SceneLabel> labels;  // placed; none overlaps another or an icon

    std::size_t pixelWidth() const;
    std::size_t pixelHeight() const;
};

// The scene of a seed at a size in points (each side 16...4096 pixels once scaled) and a
// scale of 1...4; an empty scene (no size) for sizes out of range.
MapScene generateScene(std::string_view seed, double width, double height, double scale = 1);

// The scene of a seed, size and scale, generated on first use and kept for the process (the
// few most recently used), so a map's scene is made once and every frame reuses it.
std::shared_ptr<const MapScene> sharedScene(std::string_view seed, double width, double height,
                                            double scale = 1);

}  // namespace sim::maps::drawing
