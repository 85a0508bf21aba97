// Small plane geometry for the scene's layout, in points.
#pragma once

#include <vector>

#include "sim/maps/drawing/map_scene.h"

namespace sim::maps::drawing {

double polylineLength(const std::vector<Point>& points);
// The point at a share 0...1 of the polyline's length.
Point pointAlong(const std::vector<Point>& points, double share);
// The direction of the polyline there, in radians from the x axis (y down), turned to read
// left to right: -pi/2 < angle <= pi/2.
double readingAngleAlong(const std::vector<Point>& points, double share);
double distanceToPolyline(const Point& p, const std::vector<Point>& points);
bool insidePolygon(const Point& p, const std::vector<Point>& outline);
Point centroid(const std::vector<Point>& outline);

}  // namespace sim::maps::drawing
