// The text stack (pango, harfbuzz, fontconfig, freetype) lives in a module of its own,
// libduskveil_text.so, which a process loads the first time it lays out text: an app that never
// draws text never maps those libraries, and one that does pays for them once. The module
// answers one table of functions; TextRenderer (text.h) goes through it.
#pragma once

#include <cstddef>
#include <string_view>

#include "sim/maps/drawing/text.h"

namespace sim::maps::drawing::detail {

struct TextStackApi {
    void* (*create)();  // a font stack of its own, or none
    void (*destroy)(void* fonts);
    TextSize (*measure)(void* fonts, std::string_view text, const TextStyle& style);
    bool (*draw)(void* fonts, MapPicture& picture, std::string_view text, std::size_t left,
                 std::size_t top, std::size_t maxWidth, const TextStyle& style);
    TextMask (*mask)(void* fonts, std::string_view text, const TextStyle& style, double halo,
                     double angle);
};

// The module's table, loaded on the first call; none when it cannot be loaded (said once on
// stderr).
const TextStackApi* textStack();

}  // namespace sim::maps::drawing::detail

// What the module exports.
extern "C" const sim::maps::drawing::detail::TextStackApi* duskveil_text_stack();
