// Captions on an app's screen (a map's class, the URL a page shows), drawn with a small
// built-in pixel font: the simulated device has no font machinery, and a caption only has to
// be readable in a screenshot. Letters are drawn in capitals; characters the font lacks are
// drawn as a hollow box.
#pragma once

#include <cstddef>
#include <string_view>

#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/drawing/map_picture.h"

namespace sim::apps {

// The size of one character cell at `scale` (glyph and spacing), in pixels.
inline constexpr std::size_t kGlyphWidth = 3;
inline constexpr std::size_t kGlyphHeight = 5;
inline std::size_t captionAdvance(std::size_t scale) {
    return (kGlyphWidth + 1) * scale;
}

// Draws `text` from (x, y), the top left corner, clipped to the picture; each font pixel is a
// `scale`-by-`scale` square. Returns the x after the last character.
std::size_t drawCaption(sim::maps::drawing::MapPicture& picture, std::size_t x, std::size_t y,
                        std::string_view text, const sim::maps::drawing::Rgb& colour,
                        std::size_t scale);

}  // namespace sim::apps
