/*
 * Turns a colour into its JSON form, the hex text beside the separate components; a null colour
 * returns early, before anything is read from it.
 */
#include "tools/commands/color_json.h"

#include "tweakutils/UIColor+Kestrane.h"

namespace tools {

Json colourJson(const UIColor* colour) {
    if (!colour) return nullptr;
    CGFloat r = 0, g = 0, b = 0, a = 0;
    colour->getRed(&r, &g, &b, &a);
    return Json{{"hex", UIColorKestrane::kx_hexStringFromColor(colour)->utf8()},
                {"red", r},
                {"green", g},
                {"blue", b},
                {"alpha", a}};
}

}  // namespace tools
