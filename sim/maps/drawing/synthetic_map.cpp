#include "sim/maps/drawing/synthetic_map.h"

#include <cmath>
#include <initializer_list>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/CGColorSpace.h"

namespace sim::maps::drawing {

namespace {

// The map is laid out in a 0...1 square (x right, y up) and scaled to the picture.
struct Point {
    double x, y;
};

// Shapes of one colour are gathered into one path and filled once, when the colour changes:
// every fill costs a pass over the whole bitmap. Every shape is added clockwise, so the
// non-zero fill of overlapping shapes is their union.
class Painter {
  public:
    Painter(CGContextRef context, double width, double height)
        : context_(context), width_(width), height_(height) {}
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    ~Painter() { flush(); }

    void colour(const Rgb& c) {
        flush();
        CGContextSetRGBFillColor(context_, c.red, c.green, c.blue, 1);
    }

    void rect(double x, double y, double w, double h) {
        quad({x * width_, (y + h) * height_}, {(x + w) * width_, (y + h) * height_},
             {(x + w) * width_, y * height_}, {x * width_, y * height_});
    }

    // A polygon given clockwise.
    void polygon(std::initializer_list<Point> points) {
        bool first = true;
        for (Point p : points) {
            if (first) {
                CGContextMoveToPoint(context_, p.x * width_, p.y * height_);
            } else {
                CGContextAddLineToPoint(context_, p.x * width_, p.y * height_);
            }
            first = false;
        }
        CGContextClosePath(context_);
        pending_ = true;
    }

    // A line `thickness` pixels wide through the points, with square joints.
    void line(std::initializer_list<Point> points, double thickness) {
        const Point* previous = nullptr;
        for (const Point& p : points) {
            if (previous) segment(*previous, p, thickness);
            square(p, thickness);
            previous = &p;
        }
    }

    // A road: the stroke colour a little wider than the fill colour.
    void road(std::initializer_list<Point> points, double width, const Rgb& fill,
              const Rgb& stroke) {
        colour(stroke);
        line(points, width + 2);
        colour(fill);
        line(points, width);
    }

  private:
    void flush() {
        if (pending_) CGContextFillPath(context_);
        pending_ = false;
    }

    // Four corners in pixels, clockwise.
    void quad(Point a, Point b, Point c, Point d) {
        CGContextMoveToPoint(context_, a.x, a.y);
        CGContextAddLineToPoint(context_, b.x, b.y);
        CGContextAddLineToPoint(context_, c.x, c.y);
        CGContextAddLineToPoint(context_, d.x, d.y);
        CGContextClosePath(context_);
        pending_ = true;
    }

    void segment(Point a, Point b, double thickness) {
        double ax = a.x * width_, ay = a.y * height_, bx = b.x * width_, by = b.y * height_;
        double dx = bx - ax, dy = by - ay;
        double length = std::hypot(dx, dy);
        if (length == 0) return;
        // The normal turned a quarter counter-clockwise from the direction: a+n, b+n, b-n, a-n
        // runs clockwise whatever the direction.
        double nx = -dy / length * thickness / 2, ny = dx / length * thickness / 2;
        quad({ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny});
    }

    void square(Point p, double thickness) {
        double x = p.x * width_, y = p.y * height_, h = thickness / 2;
        quad({x - h, y + h}, {x + h, y + h}, {x + h, y - h}, {x - h, y - h});
    }

    CGContextRef context_;
    double width_;
    double height_;
    bool pending_ = false;
};

void drawLabel(Painter& paint, const MapPalette& palette, double x, double y, double w) {
    paint.colour(palette.labelBox);
    paint.rect(x, y, w, 0.075);
    paint.colour(palette.labelText);
    paint.rect(x + 0.012, y + 0.025, w - 0.024, 0.025);
}

void drawMap(Painter& paint, const MapLook& look) {
    const MapPalette& p = look.palette;
    const RoadWidths& widths = look.roads;
    paint.colour(p.land);
    paint.rect(0, 0, 1, 1);

    paint.colour(p.water);
    paint.polygon(
        {{0.68, 0.62}, {0.63, 0.80}, {0.74, 0.94}, {0.93, 0.90}, {0.97, 0.70}, {0.86, 0.58}});
    paint.line({{0.0, 0.18}, {0.22, 0.26}, {0.40, 0.22}, {0.58, 0.34}, {0.68, 0.62}}, 9);

    paint.colour(p.park);
    paint.rect(0.06, 0.58, 0.20, 0.24);
    paint.polygon({{0.42, 0.64}, {0.46, 0.84}, {0.60, 0.78}, {0.56, 0.60}});

    for (double x : {0.12, 0.34, 0.52, 0.80}) {
        paint.road({{x, 0.0}, {x, 1.0}}, widths.local, p.localFill, p.localStroke);
    }
    for (double y : {0.10, 0.46, 0.88}) {
        paint.road({{0.0, y}, {1.0, y}}, widths.local, p.localFill, p.localStroke);
    }
    paint.road({{0.0, 0.36}, {0.45, 0.40}, {1.0, 0.30}}, widths.arterial, p.arterialFill,
               p.arterialStroke);
    paint.road({{0.64, 0.0}, {0.62, 0.52}, {0.70, 1.0}}, widths.arterial, p.arterialFill,
               p.arterialStroke);
    paint.road({{0.0, 0.95}, {0.30, 0.62}, {0.55, 0.50}, {1.0, 0.05}}, widths.highway,
               p.highwayFill, p.highwayStroke);

    paint.colour(p.transit);
    for (double x = 0.02; x < 0.98; x += 0.06)
        paint.line({{x, 0.72 - x * 0.5}, {x + 0.035, 0.72 - (x + 0.035) * 0.5}}, 2);
    paint.colour(p.station);
    for (double x : {0.18, 0.48, 0.84}) paint.rect(x - 0.015, 0.72 - x * 0.5 - 0.02, 0.03, 0.04);

    drawLabel(paint, p, 0.08, 0.84, 0.16);
    drawLabel(paint, p, 0.70, 0.48, 0.20);
    drawLabel(paint, p, 0.22, 0.16, 0.18);
    drawLabel(paint, p, 0.42, 0.88, 0.14);
}

}  // namespace

MapPicture drawSyntheticMap(const MapLook& look, std::size_t width, std::size_t height) {
    MapPicture picture;
    if (width == 0 || height == 0 || width > 4096 || height > 4096) return picture;
    std::vector<std::uint8_t> pixels(width * height * 4);
    CGColorSpacePtr space(CGColorSpaceCreateDeviceRGB());
    CGContextPtr context(CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4,
                                               space.get(), kCGImageAlphaPremultipliedLast));
    if (!context) return picture;
    {
        Painter paint(context.get(), static_cast<double>(width), static_cast<double>(height));
        drawMap(paint, look);
    }
    // The context's memory holds the top row first, as the picture does.
    picture.width = width;
    picture.height = height;
    picture.rgba = std::move(pixels);
    if (look.inverted) invertColours(picture);
    return picture;
}

}  // namespace sim::maps::drawing
