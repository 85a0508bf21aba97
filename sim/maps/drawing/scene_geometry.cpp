/*
 * Measures and samples polylines and polygons held as plain point lists. pointAlong and
 * readingAngleAlong both turn a share into a distance with polylineLength, then walk the segments,
 * subtracting lengths until the distance falls within one.
 */
#include "sim/maps/drawing/scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim::maps::drawing {

double polylineLength(const std::vector<Point>& points) {
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

Point pointAlong(const std::vector<Point>& points, double share) {
    if (points.empty()) return {};
    double remaining = std::clamp(share, 0.0, 1.0) * polylineLength(points);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        double step = std::hypot(b.x - a.x, b.y - a.y);
        // Segments without length are passed over, which keeps the division valid. For (0,0),
        // (3,4), (3,10) and share 0.5, the distance 5.5 leaves 0.5 after the first segment, so t
        // is 1/12 and the point (3, 4.5).
        if (remaining <= step && step > 0) {
            double t = remaining / step;
            return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
        remaining -= step;
    }
    // Reached for a single point, for points that all coincide, or when rounding leaves a
    // remainder.
    return points.back();
}

double readingAngleAlong(const std::vector<Point>& points, double share) {
    if (points.size() < 2) return 0;
    double remaining = std::clamp(share, 0.0, 1.0) * polylineLength(points);
    std::size_t i = 1;
    // Ends at the last segment at the latest, so i stays valid whatever rounding leaves; exactly
    // at a vertex, the segment before it gives the angle.
    for (; i + 1 < points.size(); ++i) {
        double step = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        if (remaining <= step) break;
        remaining -= step;
    }
    double angle = std::atan2(points[i].y - points[i - 1].y, points[i].x - points[i - 1].x);
    constexpr double kHalfTurn = 3.14159265358979323846;
    // Text along a line drawn right to left would be upside down, so pi becomes 0; straight up,
    // -pi/2, becomes pi/2.
    if (angle > kHalfTurn / 2) angle -= kHalfTurn;
    if (angle <= -kHalfTurn / 2) angle += kHalfTurn;
    return angle;
}

// Clamping t keeps the nearest point on the segment itself. Fewer than two points give infinity.
double distanceToPolyline(const Point& p, const std::vector<Point>& points) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        double dx = b.x - a.x, dy = b.y - a.y;
        double length2 = dx * dx + dy * dy;
        double t =
            length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t)));
    }
    return best;
}

// Counts the edges crossed by a ray going right from p; an odd count means inside, whichever way
// the outline winds. The last point joins the first by itself. Comparing both ends with the same
// strict test counts a shared corner consistently and skips horizontal edges, which would divide
// by zero.
bool insidePolygon(const Point& p, const std::vector<Point>& outline) {
    bool inside = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Point& a = outline[i];
        const Point& b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The mean of the corners, not of the area, so closely spaced corners pull it towards them.
Point centroid(const std::vector<Point>& outline) {
    Point sum;
    for (const Point& p : outline) {
        sum.x += p.x;
        sum.y += p.y;
    }
    if (outline.empty()) return sum;
    return {sum.x / static_cast<double>(outline.size()),
            sum.y / static_cast<double>(outline.size())};
}

}  // namespace sim::maps::drawing
