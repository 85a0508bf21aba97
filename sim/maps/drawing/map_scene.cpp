/*
 * Builds a made-up town from a seed and keeps recently used ones for sharing. TownBuilder adds the
 * layers step by step, and all its steps draw from one random generator, so adding, dropping or
 * moving a single draw changes everything that comes after it for the same seed. generateScene
 * checks the size, runs the builder and places the labels once the town is complete. sharedScene
 * wraps it with a small cache guarded by a mutex.
 */
#include "sim/maps/drawing/map_scene.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <numbers>
#include <tuple>

#include "sim/maps/drawing/label_placement.h"
#include "sim/maps/drawing/scene_geometry.h"
#include "sim/maps/drawing/scene_names.h"

namespace sim::maps::drawing {

namespace {

constexpr double kStreetSpacing = 58;  // points between local streets, about

// A street of the grid: straight, from one end to the other, slightly askew.
struct Street {
    double start, end;  // x at the top and bottom (vertical) or y at the left and right
};

// Good for one scene only: build() moves the result out, and the lists of streets and free spots
// are not cleared.
class TownBuilder {
  public:
    TownBuilder(std::string_view seed, double width, double height)
        : random_(seed), names_(random_), width_(width), height_(height) {}

    MapScene build(double scale) {
        scene_.width = width_;
        scene_.height = height_;
        scene_.scale = scale;
        scene_.areas.push_back({Feature::Land, corners(), ""});
        // The order matters: blocksAndParks() and arterials() need the streets from grid(), and
        // pointsOfInterest() needs the free spots from blocksAndParks() and the shapes from
        // water().
        grid();
        blocksAndParks();
        water();
        arterials();
        highway();
        railway();
        pointsOfInterest();
        localities();
        return std::move(scene_);
    }

  private:
    std::vector<Point> corners() const {
        return {{0, 0}, {width_, 0}, {width_, height_}, {0, height_}};
    }

    // Streets every kStreetSpacing or so, one beyond each edge so blocks reach the edges.
    std::vector<Street> streets(double length) {
        std::vector<Street> result;
        // A length of 240 gives 240 / 58, rounded to 4, and so a spacing of 60. The loop then
        // makes six streets around -30, 30, 90, 150, 210 and 270, the first and last of them off
        // the map. Short lengths still get two streets inside.
        std::size_t count = std::max<std::size_t>(2, std::lround(length / kStreetSpacing));
        double spacing = length / static_cast<double>(count);
        for (std::size_t i = 0; i <= count + 1; ++i) {
            // Shift and lean are small enough that neighbours never meet on the map: at worst 1 -
            // 2 * 0.12 - 2 * 0.06 = 0.64 of the spacing is left between them.
            double at = (static_cast<double>(i) - 0.5 + random_.between(-0.12, 0.12)) * spacing;
            double lean = random_.between(-0.06, 0.06) * spacing;
            result.push_back({at - lean, at + lean});
        }
        return result;
    }

    // Where vertical street v crosses horizontal street h.
    Point crossing(const Street& v, const Street& h) const {
        double y = (h.start + h.end) / 2;
        double x = 0;
        for (int i = 0; i < 3; ++i) {
            x = v.start + (v.end - v.start) * y / height_;
            y = h.start + (h.end - h.start) * x / width_;
        }
        return {x, y};
    }

    void grid() {
        verticals_ = streets(width_);
        horizontals_ = streets(height_);
        for (std::size_t i = 0; i < verticals_.size(); ++i) {
            const Street& s = verticals_[i];
            // Only streets whose middle lies on the map get a name; the ones beyond the edges just
            // bound the outer blocks.
            bool inside = (s.start + s.end) / 2 > 0 && (s.start + s.end) / 2 < width_;
            // The ends lie 10 points outside the map, so that their round caps are not seen. The
            // width of 0 is not used for roads, whose width comes from the style.
            scene_.lines.push_back({Feature::Local,
                                    {{s.start, -10}, {s.end, height_ + 10}},
                                    inside ? names_.local() : "",
                                    0});
            // Kept as an index, since a pointer into scene_.lines would break when the vector
            // grows.
            verticalLine_.push_back(scene_.lines.size() - 1);
        }
        for (std::size_t i = 0; i < horizontals_.size(); ++i) {
            const Street& s = horizontals_[i];
            bool inside = (s.start + s.end) / 2 > 0 && (s.start + s.end) / 2 < height_;
            scene_.lines.push_back({Feature::Local,
                                    {{-10, s.start}, {width_ + 10, s.end}},
                                    inside ? names_.local() : "",
                                    0});
            horizontalLine_.push_back(scene_.lines.size() - 1);
        }
    }

    void blocksAndParks() {
        std::vector<std::vector<Point>> blocks;
        for (std::size_t i = 0; i + 1 < verticals_.size(); ++i) {
            for (std::size_t j = 0; j + 1 < horizontals_.size(); ++j) {
                // Corners run from the top left to the top right, bottom right and bottom left;
                // the free spots below count on 0 and 2 being opposite.
                std::vector<Point> quad = {crossing(verticals_[i], horizontals_[j]),
                                           crossing(verticals_[i + 1], horizontals_[j]),
                                           crossing(verticals_[i + 1], horizontals_[j + 1]),
                                           crossing(verticals_[i], horizontals_[j + 1])};
                Point middle = centroid(quad);
                for (Point& corner : quad) {
                    double dx = middle.x - corner.x, dy = middle.y - corner.y;
                    double length = std::hypot(dx, dy);
                    // Pulls each corner towards the middle to leave room for the street. In a
                    // square block of 60 a corner moves 6 along the diagonal, about 4.2 points
                    // away from each street's centre line. The limit of a third keeps tiny blocks
                    // from turning inside out.
                    double inset = std::min(6.0, length / 3);
                    corner = {corner.x + dx / length * inset, corner.y + dy / length * inset};
                }
                blocks.push_back(std::move(quad));
            }
        }
        // Two or three parks among the blocks that lie inside the map.
        std::vector<std::size_t> inner;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            Point c = centroid(blocks[b]);
            if (c.x > 20 && c.x < width_ - 20 && c.y > 20 && c.y < height_ - 20) inner.push_back(b);
        }
        // A small map may have fewer inner blocks than that, or none, and then gets fewer parks or
        // none.
        std::size_t parks = std::min<std::size_t>(inner.size(), 2 + random_.below(2));
        std::vector<bool> isPark(blocks.size(), false);
        for (std::size_t p = 0; p < parks; ++p) {
            std::size_t pick = random_.below(inner.size());
            isPark[inner[pick]] = true;
            // Taken off the list so that no block is picked twice.
            inner.erase(inner.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            if (!isPark[b]) {
                // A point of interest may stand in the middle of a block or off towards two of
                // its corners.
                Point c = centroid(blocks[b]);
                freeBlocks_.push_back(c);
                // Twice the centre plus the corner, divided by three, is a third of the way from
                // the centre to that corner.
                freeBlocks_.push_back(
                    {(c.x * 2 + blocks[b][0].x) / 3, (c.y * 2 + blocks[b][0].y) / 3});
                freeBlocks_.push_back(
                    {(c.x * 2 + blocks[b][2].x) / 3, (c.y * 2 + blocks[b][2].y) / 3});
                scene_.areas.push_back({Feature::Blocks, blocks[b], ""});
            }
        }
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            // Parks are named in block order, not in the order they were picked.
            if (isPark[b]) scene_.areas.push_back({Feature::Park, blocks[b], names_.park()});
        }
    }

    // A river across the town or a coast along one side, and a lake.
    void water() {
        if (random_.chance(0.5)) {
            std::vector<Point> course;
            double y = height_ * random_.between(0.25, 0.75);
            // Nine points from 12 points left of the map to 12 points right of it. Each step moves
            // y by up to 9% of the height, and the clamp keeps the river off the top and bottom
            // edges.
            for (int i = 0; i <= 8; ++i) {
                course.push_back({-12 + (width_ + 24) * i / 8.0, y});
                y = std::clamp(y + height_ * random_.between(-0.09, 0.09), height_ * 0.15,
                               height_ * 0.85);
            }
            // 7% of the shorter side, within 9...22 points: 180 gives 12.6, while 100 would give 7
            // and is raised to 9.
            double riverWidth = std::clamp(std::min(width_, height_) * 0.07, 9.0, 22.0);
            scene_.lines.push_back({Feature::Water, course, names_.river(), riverWidth});
            river_ = course;
            riverWidth_ = riverWidth;
        } else {
            // The sea along the bottom or the right, with a wavy shore.
            bool bottom = random_.chance(0.5);
            std::vector<Point> sea;
            double depth = (bottom ? height_ : width_) * random_.between(0.16, 0.26);
            for (int i = 0; i <= 10; ++i) {
                double along = i / 10.0;
                // Each shore point varies around the common depth: a depth of 36 gives points 27
                // to 45 inland.
                double inland = depth * random_.between(0.75, 1.25);
                sea.push_back(bottom ? Point{-10 + (width_ + 20) * along, height_ - inland}
                                     : Point{width_ - inland, -10 + (height_ + 20) * along});
            }
            // The shore runs left to right in one case and top to bottom in the other, so the
            // outer corners are added in the order that closes the outline without crossing
            // itself.
            if (bottom) {
                sea.push_back({width_ + 10, height_ + 10});
                sea.push_back({-10, height_ + 10});
            } else {
                sea.push_back({width_ + 10, height_ + 10});
                sea.push_back({width_ + 10, -10});
            }
            scene_.areas.push_back({Feature::Water, sea, names_.coast()});
            sea_ = sea;
        }
        // The lake: a lumpy ellipse somewhere in the town.
        double radius = std::min(width_, height_) * random_.between(0.1, 0.15);
        Point middle{width_ * random_.between(0.2, 0.8), height_ * random_.between(0.2, 0.8)};
        std::vector<Point> lake;
        // Fourteen points around the middle, each at its own distance, stretched by 1.3 sideways.
        // The lake may overlap the river or the sea.
        for (int i = 0; i < 14; ++i) {
            double angle = 2 * std::numbers::pi * i / 14;
            double r = radius * random_.between(0.8, 1.15);
            lake.push_back({middle.x + std::cos(angle) * r * 1.3, middle.y + std::sin(angle) * r});
        }
        scene_.areas.push_back({Feature::Water, lake, names_.lake()});
        lake_ = lake;
    }

    // The river is stored as a centre line, so half its width counts as water, plus a margin of 4
    // points: 10.3 points for a river 12.6 wide. Of river_ and sea_ only one is filled for a
    // scene.
    bool inWater(const Point& p) const {
        if (!river_.empty() && distanceToPolyline(p, river_) < riverWidth_ / 2 + 4) return true;
        if (!sea_.empty() && insidePolygon(p, sea_)) return true;
        return insidePolygon(p, lake_);
    }

    // One vertical and one horizontal street inside the town become arterials.
    void arterials() {
        auto promote = [&](const std::vector<std::size_t>& lines) {
            if (lines.size() < 4) return;
            // Leaves out the first and last street, which lie beyond the edges: of six streets,
            // one of 1 to 4 is picked.
            std::size_t pick = 1 + random_.below(lines.size() - 2);
            SceneLine& line = scene_.lines[lines[pick]];
            // The street is changed in place and keeps its course; its local name is replaced.
            line.feature = Feature::Arterial;
            line.name = names_.arterial();
        };
        promote(verticalLine_);
        promote(horizontalLine_);
    }

    // A highway sweeping across the town on a curve.
    void highway() {
        bool down = random_.chance(0.5);
        // Entries in braces are evaluated from left to right, so the random draws have a fixed
        // order. As arguments of a function call they would have none, and one seed could give
        // different towns under different compilers.
        Point from{-12,
                   down ? height_ * random_.between(0.0, 0.3) : height_ * random_.between(0.7, 1)};
        Point to{width_ + 12,
                 down ? height_ * random_.between(0.7, 1) : height_ * random_.between(0, 0.3)};
        Point bend{width_ * random_.between(0.3, 0.7), height_ * random_.between(0.3, 0.7)};
        std::vector<Point> curve;
        // A quadratic Bézier curve in 17 points. It does not pass through the bend: at t = 0.5 the
        // weights are 0.25, 0.5 and 0.25, halfway between the bend and the middle of the two ends.
        for (int i = 0; i <= 16; ++i) {
            double t = i / 16.0, u = 1 - t;
            curve.push_back({u * u * from.x + 2 * u * t * bend.x + t * t * to.x,
                             u * u * from.y + 2 * u * t * bend.y + t * t * to.y});
        }
        scene_.lines.push_back({Feature::Highway, curve, names_.highway(), 0});
    }

    // A rail line from the top to the bottom edge, with three stations.
    void railway() {
        std::vector<Point> track = {{width_ * random_.between(0.1, 0.45), -10},
                                    {width_ * random_.between(0.3, 0.7), height_ * 0.4},
                                    {width_ * random_.between(0.3, 0.7), height_ * 0.65},
                                    {width_ * random_.between(0.55, 0.9), height_ + 10}};
        scene_.lines.push_back({Feature::TransitLine, track, names_.railLine(), 0});
        for (double share : {0.22, 0.5, 0.78}) {
            Point at = pointAlong(track, share);
            scene_.places.push_back({Feature::Station, at, names_.station()});
        }
    }

    void pointsOfInterest() {
        constexpr Feature kinds[] = {Feature::Attraction, Feature::Business, Feature::Government,
                                     Feature::Medical, Feature::School};
        // About one for every five blocks, four to twelve, the kinds taken in turn.
        std::size_t wanted = std::clamp<std::size_t>(
            static_cast<std::size_t>(width_ * height_ / (kStreetSpacing * kStreetSpacing * 5)), 4,
            12);
        std::size_t firstKind = random_.below(std::size(kinds));
        std::vector<Point> candidates;
        // Spots in the water or within 8 points of an edge are dropped, so there may be fewer
        // candidates than places wanted.
        for (const Point& p : freeBlocks_) {
            if (p.x > 8 && p.x < width_ - 8 && p.y > 8 && p.y < height_ - 8 && !inWater(p))
                candidates.push_back(p);
        }
        for (std::size_t i = 0; i < wanted && !candidates.empty(); ++i) {
            std::size_t pick = random_.below(candidates.size());
            Feature kind = kinds[(firstKind + i) % std::size(kinds)];
            scene_.places.push_back({kind, candidates[pick], names_.place(kind)});
            // A spot is used once, though another spot of the same block may still be picked.
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }

    void localities() {
        scene_.places.push_back(
            {Feature::Locality,
             {width_ * random_.between(0.3, 0.7), height_ * random_.between(0.3, 0.7)},
             names_.locality()});
        // The limit itself still gives one: 400 by 300 points is exactly 120000.
        std::size_t quarters = width_ * height_ > 120'000 ? 2 : 1;
        for (std::size_t i = 0; i < quarters; ++i) {
            scene_.places.push_back(
                {Feature::Neighbourhood,
                 {width_ * random_.between(0.15, 0.85), height_ * random_.between(0.15, 0.85)},
                 names_.neighbourhood()});
        }
    }

    // Must stay declared before names_, which is constructed from it; members are initialised in
    // the order of declaration.
    SceneRandom random_;
    SceneNames names_;
    double width_, height_;
    MapScene scene_;
    std::vector<Street> verticals_, horizontals_;
    std::vector<std::size_t> verticalLine_, horizontalLine_;
    std::vector<Point> freeBlocks_;
    std::vector<Point> river_, sea_, lake_;
    double riverWidth_ = 0;
};

// Limits for a side in pixels, after scaling: at scale 4 a side may be 4 to 1024 points long.
constexpr double kMinSide = 16, kMaxSide = 4096;

}  // namespace

std::size_t MapScene::pixelWidth() const {
    return static_cast<std::size_t>(std::lround(width * scale));
}
std::size_t MapScene::pixelHeight() const {
    return static_cast<std::size_t>(std::lround(height * scale));
}

MapScene generateScene(std::string_view seed, double width, double height, double scale) {
    // Written as negated ranges so that NaN, which fails every comparison, is refused too and
    // gives an empty scene.
    if (!(scale >= 1 && scale <= 4) || !(width * scale >= kMinSide && width * scale <= kMaxSide) ||
        !(height * scale >= kMinSide && height * scale <= kMaxSide))
        return {};
    MapScene scene = TownBuilder(seed, width, height).build(scale);
    placeLabels(scene);
    return scene;
}

// The caller shares ownership, so a scene stays valid for as long as it is held, even after the
// cache has dropped it.
std::shared_ptr<const MapScene> sharedScene(std::string_view seed, double width, double height,
                                            double scale) {
    using Key = std::tuple<std::string, double, double, double>;
    struct Kept {
        Key key;
        std::shared_ptr<const MapScene> scene;
    };
    static std::mutex mutex;
    static std::list<Kept> kept;  // most recently used first
    constexpr std::size_t kKept = 24;
    Key key{std::string(seed), width, height, scale};
    {
        std::lock_guard lock(mutex);
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->key == key) {
                // Splicing moves the entry to the front without copying it, which keeps the list
                // in order of use.
                kept.splice(kept.begin(), kept, it);
                return kept.front().scene;
            }
        }
    }
    // Generated outside the lock: another thread may make the same scene meanwhile, and the
    // two are alike.
    auto scene = std::make_shared<const MapScene>(generateScene(seed, width, height, scale));
    std::lock_guard lock(mutex);
    // If two threads made the same scene, both entries are kept; the newer one is found first, and
    // the older one moves back until it is dropped.
    kept.push_front({std::move(key), scene});
    // One entry is added per call, so dropping one, the least recently used, is enough to hold the
    // limit.
    if (kept.size() > kKept) kept.pop_back();
    return scene;
}

}  // namespace sim::maps::drawing
