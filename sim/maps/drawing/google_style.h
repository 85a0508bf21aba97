// Documents of the Google Maps style format (a JSON array of rules) and what they do to a
// look. Each rule is an object with an optional "featureType" and "elementType" (omitted:
// "all"; a type selects itself and every type below it, see scene_kinds.h) and a "stylers"
// array of objects, each naming one styler: "color", "hue" ("#rrggbb"), "lightness",
// "saturation" (-100...100), "gamma" (0.01...10), "invert_lightness" (a boolean),
// "visibility" ("on", "off", "simplified") and "weight" (a number >= 0). Rules apply in order,
// and within a rule its stylers in order, so a later one wins. A styler name the format does
// not know is skipped; a known one with a value of the wrong kind, an unknown type, or a rule
// of the wrong shape refuses the whole document. The formulas used where the format gives
// none are in color_adjust.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/maps/drawing/map_look.h"
#include "sim/result.h"

namespace sim::maps::drawing {

struct Styler {
    enum class Kind {
        Color,
        Hue,
        Lightness,
        Saturation,
        Gamma,
        InvertLightness,
        Visibility,
        Weight
    };
    Kind kind = Kind::Color;
    Rgb colour{};                            // Color, Hue
    double amount = 0;                       // Lightness, Saturation, Gamma, Weight
    bool invert = false;                     // InvertLightness
    Visibility visibility = Visibility::On;  // Visibility

    static Styler color(const Rgb& c) { return {Kind::Color, c}; }
    static Styler hue(const Rgb& c) { return {Kind::Hue, c}; }
    static Styler of(Kind kind, double amount) { return {kind, {}, amount}; }
    static Styler invertLightness(bool on) { return {Kind::InvertLightness, {}, 0, on}; }
    static Styler shown(Visibility v) { return {Kind::Visibility, {}, 0, false, v}; }
};

struct StyleRule {
    std::string featureType = "all";
    std::string elementType = "all";
    std::vector<Styler> stylers;
};

// Why a document was refused: the rule at fault (counted from 1; 0 for the document itself)
// and what is wrong with it.
struct StyleError {
    std::size_t rule = 0;
    std::string reason;
    std::string message() const;  // "rule 3: unknown feature type \"roads\""
};

// A document's rules, or why it is refused. Documents nested deeper than kMaxStyleDepth are
// refused before parsing (a style is four levels deep).
Result<std::vector<StyleRule>, StyleError> parseStyleDocument(std::string_view json);
inline constexpr std::size_t kMaxStyleDepth = 256;
// True when the brackets of the text, outside its strings, never open deeper than `limit`.
bool nestsWithin(std::string_view json, std::size_t limit);

// One rule of a document parsed already, or the reason it is refused.
Result<StyleRule> readStyleRule(const nlohmann::json& rule);

// Every rule applied in order to the parts of the style it selects.
void applyStyle(SceneStyle& style, const std::vector<StyleRule>& rules);
// The look with the rules applied, named "styled".
MapLook styledLook(MapLook look, const std::vector<StyleRule>& rules);

}  // namespace sim::maps::drawing
