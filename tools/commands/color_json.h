// A colour as the --json documents of `color` and `image` give it.
#pragma once

#include "platform/uikit/UIColor.h"
#include "tools/commands/json_output.h"

namespace tools {

// {"hex": "#RRGGBB", "red": r, "green": g, "blue": b, "alpha": a}, or null for no colour.
Json colourJson(const UIColor* colour);

}  // namespace tools
