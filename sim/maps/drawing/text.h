// Text drawn into a picture with a real font stack: pango lays a line out in the DejaVu Sans
// family (found through fontconfig), the one family of every text the simulator draws, and
// cairo renders its coverage, which is then blended into the picture in the colour asked for.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/drawing/map_picture.h"

namespace sim::maps::drawing {

struct TextStyle {
    double pixelSize = 12;  // the font's em size in pixels
    bool bold = false;
    Rgb colour{1, 1, 1};
    bool italic = false;
};

// One line of text as coverage masks, for drawing later in any colour: the glyphs, and a halo
// around them (the glyphs' outline stroked that wide on each side). The text's middle is the
// masks' middle.
struct TextMask {
    int width = 0, height = 0, stride = 0;  // pixels; rows of `stride` bytes (cairo's A8 layout)
    std::vector<std::uint8_t> fill, halo;
};

struct TextSize {
    std::size_t width = 0;
    std::size_t height = 0;
};

// A font stack of its own: its font map and the caches pango and fontconfig fill go with it,
// so a process that draws text keeps nothing once it is done. One thread at a time. The text
// stack is loaded on the first renderer (text_stack.h); when it cannot be, nothing is drawn
// and draw answers false.
class TextRenderer {
  public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The size in pixels that `text` takes in the style (0 by 0 for no text, or when the font
    // stack cannot lay it out).
    TextSize measure(std::string_view text, const TextStyle& style) const;

    // Draws one line of UTF-8 text (invalid sequences show as replacement marks) with its top
    // left corner at (left, top) pixels, clipped to the picture, and at most `maxWidth` pixels
    // wide (longer text is cut with an ellipsis). False when the font stack fails.
    bool draw(MapPicture& picture, std::string_view text, std::size_t left, std::size_t top,
              std::size_t maxWidth, const TextStyle& style) const;

    // The text's masks with a halo of `halo` pixels, the text turned by `angle` radians
    // (clockwise, y down) about its middle and the masks as large as the turned text needs;
    // empty masks for no text or when the font stack fails.
    TextMask mask(std::string_view text, const TextStyle& style, double halo,
                  double angle = 0) const;

  private:
    void* fonts_ = nullptr;  // the text stack's own, made and freed through it
};

}  // namespace sim::maps::drawing
