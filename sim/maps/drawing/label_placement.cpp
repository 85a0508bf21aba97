#include "sim/maps/drawing/label_placement.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "sim/maps/drawing/scene_geometry.h"
#include "sim/maps/drawing/text.h"

namespace sim::maps::drawing {

namespace {

struct LabelKind {
    Feature feature;
    double size;  // points
    bool bold;
    bool italic;
};

// In order of importance: the first placed wins a contested spot.
constexpr LabelKind kKinds[] = {
    {Feature::Locality, 12.5, true, false},   {Feature::Highway, 9.5, true, false},
    {Feature::Station, 8.5, true, false},     {Feature::Arterial, 9, false, false},
    {Feature::Water, 9.5, false, true},       {Feature::Park, 8.5, false, true},
    {Feature::Attraction, 8.5, false, false}, {Feature::Government, 8.5, false, false},
    {Feature::Medical, 8.5, false, false},    {Feature::School, 8.5, false, false},
    {Feature::Business, 8.5, false, false},   {Feature::Neighbourhood, 8.5, true, false},
    {Feature::Local, 8, false, false},        {Feature::TransitLine, 8, false, true},
};

constexpr double kPadding = 1.5;  // points kept clear around every label and icon
constexpr double kMargin = 2;     // points kept clear along the map's edges

class Placer {
  public:
    explicit Placer(MapScene& scene) : scene_(scene) {}

    bool fits(const Box& box) const {
        if (box.left < kMargin || box.top < kMargin ||
            box.left + box.width > scene_.width - kMargin ||
            box.top + box.height > scene_.height - kMargin)
            return false;
        Box padded{box.left - kPadding, box.top - kPadding, box.width + 2 * kPadding,
                   box.height + 2 * kPadding};
        return std::none_of(taken_.begin(), taken_.end(),
                            [&](const Box& other) { return padded.overlaps(other); });
    }

    // The label's box centred on the first candidate point where it fits.
    std::optional<Box> centredOnOne(const std::vector<Point>& candidates, double w,
                                    double h) const {
        for (const Point& c : candidates) {
            Box box{c.x - w / 2, c.y - h / 2, w, h};
            if (fits(box)) return box;
        }
        return std::nullopt;
    }

    void take(const Box& box) { taken_.push_back(box); }

  private:
    MapScene& scene_;
    std::vector<Box> taken_;
};

// Where along a line its name may go, best first.
constexpr double kSharesAlongLines[] = {0.5,  0.44, 0.56, 0.38, 0.62, 0.32, 0.68, 0.26,
                                        0.74, 0.2,  0.8,  0.14, 0.86, 0.08, 0.92};

// Where on an area its name may go, best first.
std::vector<Point> candidatesInArea(const SceneArea& area, double width, double height) {
    // The middle of the part inside the map, then around it.
    std::vector<Point> clamped;
    for (const Point& p : area.outline)
        clamped.push_back({std::clamp(p.x, 0.0, width), std::clamp(p.y, 0.0, height)});
    Point middle = centroid(clamped);
    std::vector<Point> points = {middle};
    for (double d : {6.0, 12.0, 20.0, 30.0})
        for (Point offset : {Point{0, d}, Point{0, -d}, Point{d, 0}, Point{-d, 0}})
            points.push_back({middle.x + offset.x, middle.y + offset.y});
    return points;
}

std::vector<Point> candidatesAround(const Point& at) {
    std::vector<Point> points = {at};
    for (double d : {14.0, 28.0})
        for (Point offset : {Point{0, d}, Point{0, -d}, Point{d, 0}, Point{-d, 0}})
            points.push_back({at.x + offset.x, at.y + offset.y});
    return points;
}

}  // namespace

void placeLabels(MapScene& scene) {
    const TextRenderer text;
    Placer placer(scene);
    for (const LabelKind& kind : kKinds) {
        auto render = [&](const std::string& name, double angle = 0) {
            TextStyle style{kind.size * scene.scale, kind.bold, {}, kind.italic};
            return text.mask(name, style, kLabelHalo * scene.scale, angle);
        };
        auto sizeOf = [&](const TextMask& mask) {
            return std::pair{mask.width / scene.scale, mask.height / scene.scale};
        };
        auto keep = [&](const std::string& name, TextMask mask, const Box& box) {
            placer.take(box);
            scene.labels.push_back({kind.feature, name, box, false, {}, std::move(mask)});
        };
        // A line's name runs along it, turned as the line runs where it sits.
        for (const SceneLine& line : scene.lines) {
            if (line.feature != kind.feature || line.name.empty()) continue;
            // Where no turned name fits, a level one may: a slanting name's box is larger than
            // the name.
            bool placed = false;
            for (bool level : {false, true}) {
                for (double share : kSharesAlongLines) {
                    double angle = level ? 0 : readingAngleAlong(line.points, share);
                    // Turned masks of near-level lines would gain nothing but a blur.
                    if (std::abs(angle) < 0.04) angle = 0;
                    TextMask mask = render(line.name, angle);
                    auto [w, h] = sizeOf(mask);
                    Point at = pointAlong(line.points, share);
                    Box box{at.x - w / 2, at.y - h / 2, w, h};
                    if (!placer.fits(box)) continue;
                    keep(line.name, std::move(mask), box);
                    placed = true;
                    break;
                }
                if (placed) break;
            }
        }
        for (const SceneArea& area : scene.areas) {
            if (area.feature != kind.feature || area.name.empty()) continue;
            TextMask mask = render(area.name);
            auto [w, h] = sizeOf(mask);
            if (auto box =
                    placer.centredOnOne(candidatesInArea(area, scene.width, scene.height), w, h))
                keep(area.name, std::move(mask), *box);
        }
        for (const ScenePlace& place : scene.places) {
            if (place.feature != kind.feature || place.name.empty()) continue;
            TextMask mask = render(place.name);
            auto [w, h] = sizeOf(mask);
            if (kind.feature == Feature::Locality || kind.feature == Feature::Neighbourhood) {
                if (auto box = placer.centredOnOne(candidatesAround(place.at), w, h))
                    keep(place.name, std::move(mask), *box);
                continue;
            }
            // An icon at the place, its name beside it: right, left, below or above.
            Box icon{place.at.x - kIconSize / 2, place.at.y - kIconSize / 2, kIconSize, kIconSize};
            if (!placer.fits(icon)) continue;
            const double gap = 1;
            const Box beside[] = {
                {icon.left + icon.width + gap, place.at.y - h / 2, w, h},
                {icon.left - gap - w, place.at.y - h / 2, w, h},
                {place.at.x - w / 2, icon.top + icon.height + gap, w, h},
                {place.at.x - w / 2, icon.top - gap - h, w, h},
            };
            for (const Box& box : beside) {
                if (!placer.fits(box)) continue;
                placer.take(icon);
                placer.take(box);
                scene.labels.push_back(
                    {kind.feature, place.name, box, true, place.at, std::move(mask)});
                break;
            }
        }
    }
}

}  // namespace sim::maps::drawing
