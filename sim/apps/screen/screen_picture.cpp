/*
 * Draws an app's whole screen into one picture, laid out in points and turned into pixels by
 * Screen. drawScreen() paints the bars, then either the maps or the page of the last URL, then the
 * home bar and the rounded corners. Shapes go onto the canvas at once, so a later one covers an
 * earlier one, while text is only collected and is drawn by finish() over everything. The order of
 * the calls in drawScreen() is therefore the stacking order of the shapes, but not of shapes
 * against text.
 */
#include "sim/apps/screen/screen_picture.h"

#include <algorithm>
#include <cmath>

#include "sim/apps/screen/screen_page.h"
#include "sim/maps/drawing/canvas.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/drawing/text.h"

namespace sim::apps {

namespace {

namespace drawing = sim::maps::drawing;
using drawing::MapPicture;
using drawing::rgb;
using drawing::Rgb;

constexpr Rgb kBarColour = rgb(0xf7f7f8);
constexpr Rgb kHairline = rgb(0xc6c6c8);
constexpr Rgb kInk = rgb(0x111111);
constexpr Rgb kFaintInk = rgb(0x8a8a8e);
constexpr Rgb kBezel = rgb(0x000000);
constexpr Rgb kPage = rgb(0xffffff);
constexpr Rgb kField = rgb(0xefeff0);
constexpr double kCornerRadius = 47;
constexpr Rgb kCaptionColour = rgb(0x3a3a3c);

// Drawing in points on a picture of pixels.
class Screen {
  public:
    explicit Screen(int scale)
        : scale_(scale), canvas_(px(kScreenWidth), px(kScreenHeight), kPage) {}

    // Whole pixels, for sizes and places that cannot be fractional; s() keeps the fraction for
    // shapes. At scale 3, 0.5 points are 2 pixels here (1.5 rounded) but 1.5 there.
    std::size_t px(double points) const {
        return static_cast<std::size_t>(std::lround(points * scale_));
    }
    double s(double points) const { return points * scale_; }
    drawing::Canvas& canvas() { return canvas_; }
    const drawing::TextRenderer& text() const { return text_; }
    int scale() const { return scale_; }

    drawing::TextStyle style(double size, bool bold, const Rgb& colour) const {
        return {s(size), bold, colour};
    }
    // Measured in pixels at the real scale and divided back, so callers can compare the width with
    // other lengths in points.
    double widthOf(const std::string& line, const drawing::TextStyle& style) const {
        return static_cast<double>(text_.measure(line, style).width) / scale_;
    }

    // Text goes on last, over the finished shapes.
    struct Line {
        std::string text;
        double left, top, maxWidth;
        drawing::TextStyle style;
    };
    void write(std::string text, double left, double top, double maxWidth,
               const drawing::TextStyle& style) {
        lines_.push_back({std::move(text), left, top, maxWidth, style});
    }

    // Text is drawn on the picture taken from the canvas, so shapes added to the canvas after this
    // call do not show in it.
    MapPicture finish() {
        MapPicture picture = canvas_.picture();
        for (const Line& line : lines_)
            text_.draw(picture, line.text, px(line.left), px(line.top), px(line.maxWidth),
                       line.style);
        return picture;
    }

  private:
    // Must stay declared before canvas_: members are initialised in this order, and the canvas
    // gets its size from px(), which reads the scale.
    int scale_;
    drawing::Canvas canvas_;
    drawing::TextRenderer text_;
    std::vector<Line> lines_;
};

void statusBar(Screen& screen) {
    drawing::Canvas& c = screen.canvas();
    c.fillRect(0, 0, screen.s(kScreenWidth), screen.s(kStatusBarHeight), kBarColour);
    const auto time = screen.style(17, true, kInk);
    screen.write("9:41", 42, 13, 80, time);
    // Signal: four bars rising; then a full battery.
    for (int bar = 0; bar < 4; ++bar) {
        // The bars are 4, 6.4, 8.8 and 11.2 points high. Subtracting the height from 30 makes them
        // all stand on the same base line.
        double height = 4 + 2.4 * bar;
        c.fillRoundedRect(screen.s(292 + bar * 5), screen.s(30 - height), screen.s(3.2),
                          screen.s(height), screen.s(0.8), kInk);
    }
    c.strokeRoundedRect(screen.s(336), screen.s(18), screen.s(25), screen.s(12), screen.s(3.5),
                        screen.s(1), kFaintInk);
    c.fillRoundedRect(screen.s(338), screen.s(20), screen.s(21), screen.s(8), screen.s(2), kInk);
    c.fillRoundedRect(screen.s(362), screen.s(22), screen.s(1.6), screen.s(4), screen.s(0.8),
                      kFaintInk);
}

void titleBar(Screen& screen, const std::string& title) {
    drawing::Canvas& c = screen.canvas();
    c.fillRect(0, screen.s(kStatusBarHeight), screen.s(kScreenWidth), screen.s(kTitleBarHeight),
               kBarColour);
    // Half a point is only half a pixel at scale 1, so the line is kept at least one pixel thick.
    // The same thickness is taken off its top, which makes it end exactly at the bar's lower edge,
    // 91 points down.
    c.fillRect(0, screen.s(kStatusBarHeight + kTitleBarHeight) - std::max(1.0, screen.s(0.5)),
               screen.s(kScreenWidth), std::max(1.0, screen.s(0.5)), kHairline);
    const auto style = screen.style(17, true, kInk);
    // Limiting the width to 350 points keeps a long title from starting left of the 20 point
    // margin. A title 100 points wide starts at (390 - 100) / 2 = 145.
    double width = std::min(screen.widthOf(title, style), kScreenWidth - 40);
    screen.write(title, (kScreenWidth - width) / 2, kStatusBarHeight + 11, kScreenWidth - 40,
                 style);
}

void homeBar(Screen& screen) {
    drawing::Canvas& c = screen.canvas();
    const double top = kScreenHeight - kHomeBarHeight;
    c.fillRect(0, screen.s(top), screen.s(kScreenWidth), screen.s(kHomeBarHeight), kBarColour);
    c.fillRoundedRect(screen.s((kScreenWidth - 134) / 2), screen.s(kScreenHeight - 13),
                      screen.s(134), screen.s(5), screen.s(2.5), kInk);
}

void maps(Screen& screen, const ScreenContent& content) {
    for (std::size_t i = 0; i < content.maps.size(); ++i) {
        const ScreenFrame frame = mapFrame(i, content.maps.size());
        // The scene depends on the seed and the size, not on the map's look, so two maps of one
        // app with frames of equal size ask for the same scene.
        auto scene = drawing::sharedScene(content.seed, frame.width, frame.height, screen.scale());
        screen.canvas().place(drawing::drawMap(*scene, content.maps[i].look), screen.px(frame.left),
                              screen.px(frame.top));
        // A strip above the map naming its class.
        const double top = frame.top - kCaptionHeight;
        // mapFrame() leaves these 22 points free above each map, so the strip covers neither this
        // map nor the one before it.
        screen.canvas().fillRect(screen.s(frame.left), screen.s(top), screen.s(frame.width),
                                 screen.s(kCaptionHeight), kCaptionColour);
        screen.write(content.maps[i].caption, frame.left + 12, top + 4, frame.width - 24,
                     screen.style(12, true, {1, 1, 1}));
    }
}

// Words of a line, greedily onto lines no wider than `width` points; a word wider than a line
// is cut where it must be.
std::vector<std::string> wrapped(const Screen& screen, const std::string& text, double width,
                                 const drawing::TextStyle& style) {
    std::vector<std::string> lines;
    std::string current;
    auto fits = [&](const std::string& line) { return screen.widthOf(line, style) <= width; };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t space = text.find(' ', start);
        std::string word =
            text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        start = space == std::string::npos ? text.size() : space + 1;
        // Two spaces in a row give an empty word, which adds its space back to a line already
        // begun; at the start of a line it adds nothing.
        std::string tried = current.empty() ? word : current + " " + word;
        if (fits(tried)) {
            current = std::move(tried);
            continue;
        }
        if (!current.empty()) lines.push_back(std::move(current));
        // A moved-from string holds an unspecified value, so it is emptied before it is used
        // again.
        current.clear();
        // A word too long by itself: cut at the last character that fits (not inside a UTF-8
        // sequence).
        while (!word.empty() && !fits(word)) {
            std::size_t cut = word.size();
            // At least one byte is taken even if nothing fits, so the word shrinks each time round
            // and the loop ends.
            while (cut > 1 && !fits(word.substr(0, cut))) {
                --cut;
                while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) --cut;
            }
            lines.push_back(word.substr(0, cut));
            word = word.substr(cut);
        }
        // The rest of a cut word opens the next line, and the words after it may still join it
        // there.
        current = std::move(word);
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

void page(Screen& screen, const std::optional<std::string>& url) {
    const Page content = pageOf(url);
    constexpr double kMargin = 20;
    double y = kStatusBarHeight + kTitleBarHeight + 10;
    const double bottom = kScreenHeight - kHomeBarHeight - 10;
    // The address bar takes 36 points and a gap of 16, so the text starts at 153 instead of 101.
    // Without a URL the address is empty and no bar is drawn.
    if (!content.addressBar.empty()) {
        screen.canvas().fillRoundedRect(screen.s(16), screen.s(y), screen.s(kScreenWidth - 32),
                                        screen.s(36), screen.s(10), kField);
        screen.write(content.addressBar, 30, y + 9, kScreenWidth - 60,
                     screen.style(15, false, rgb(0x3c3c43)));
        y += 52;
    }
    for (const PageLine& line : content.lines) {
        using Kind = PageLine::Kind;
        const double size = line.kind == Kind::Heading ? 24 : 16;
        const auto style = screen.style(size, line.kind == Kind::Heading,
                                        line.kind == Kind::Faint ? kFaintInk : kInk);
        const double lineHeight = size * 1.4;
        // An empty text wraps to no pieces at all, so a blank line of a message body adds only the
        // 4 point gap below.
        for (const std::string& piece :
             wrapped(screen, line.text, kScreenWidth - 2 * kMargin, style)) {
            // The first piece that would reach past 800 points ends the page: the rest of this
            // line and all later lines are dropped.
            if (y + lineHeight > bottom) return;
            screen.write(piece, kMargin, y, kScreenWidth - 2 * kMargin, style);
            y += lineHeight;
        }
        if (line.kind == Kind::Field) {
            screen.canvas().fillRect(screen.s(kMargin), screen.s(y + 4),
                                     screen.s(kScreenWidth - kMargin), std::max(1.0, screen.s(0.5)),
                                     kHairline);
            y += 12;
        } else {
            y += line.kind == Kind::Heading ? 10 : 4;
        }
    }
}

}  // namespace

ScreenFrame mapFrame(std::size_t index, std::size_t count) {
    const double top = kStatusBarHeight + kTitleBarHeight;
    const double height = kScreenHeight - kHomeBarHeight - top;
    const double slot = std::floor(height / static_cast<double>(std::max<std::size_t>(count, 1)));
    return {0, top + static_cast<double>(index) * slot + kCaptionHeight, kScreenWidth,
            slot - kCaptionHeight};
}

MapPicture drawScreen(const ScreenContent& content, int scale) {
    if (scale < 1 || scale > 3) scale = kDefaultScreenScale;
    Screen screen(scale);
    statusBar(screen);
    titleBar(screen, content.title);
    if (content.maps.empty()) {
        page(screen, content.lastURL);
    } else {
        // A backdrop for what the slots leave over: two maps fill 718 of the 719 points, so a line
        // one point high shows above the home bar. The rectangle is taller than the space left,
        // and homeBar() later paints over its part of it.
        screen.canvas().fillRect(0, screen.s(kStatusBarHeight + kTitleBarHeight),
                                 screen.s(kScreenWidth), screen.s(kScreenHeight), kHairline);
        maps(screen, content);
    }
    homeBar(screen);
    // Has to follow the other shapes, because the bars and the backdrop reach into the corners and
    // would cover the bezel.
    screen.canvas().fillOutsideRoundedCorners(screen.s(kCornerRadius), kBezel);
    return screen.finish();
}

}  // namespace sim::apps
