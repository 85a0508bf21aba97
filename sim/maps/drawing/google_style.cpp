/*
 * Reads a JSON style document into typed rules and applies them to the elements of a scene's
 * style. parseStyleDocument checks the nesting, parses, and hands each array item to
 * readStyleRule, which checks the types it names and converts its stylers. Reading stops at the
 * first error, so the caller gets either all the rules or one reason. applyStyle then changes the
 * style's entries in place, so the order of rules and stylers decides the result.
 */
#include "sim/maps/drawing/google_style.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "sim/maps/drawing/color_adjust.h"

namespace sim::maps::drawing {

namespace {

using json = nlohmann::json;

// The type a rule names, "all" when it names none; none when the member is not a string.
std::optional<std::string> typeOf(const json& rule, const char* member) {
    // A missing member counts as "all", but one that is present and null is not a string and gets
    // none.
    auto it = rule.find(member);
    if (it == rule.end()) return "all";
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// The styler `name` with `value`; none for a name the format does not know; the reason for a
// value of the wrong kind.
Result<std::optional<Styler>> readStyler(const std::string& name, const json& value) {
    using Kind = Styler::Kind;
    if (name == "color" || name == "hue") {
        std::optional<Rgb> colour;
        if (value.is_string()) colour = rgbFromHex(value.get<std::string>());
        if (!colour) return failure(inQuotes(name) + " must be a colour \"#rrggbb\"");
        return std::optional(name == "color" ? Styler::color(*colour) : Styler::hue(*colour));
    }
    struct Numeric {
        const char* name;
        Kind kind;
    };
    for (Numeric n :
         {Numeric{"lightness", Kind::Lightness}, Numeric{"saturation", Kind::Saturation},
          Numeric{"gamma", Kind::Gamma}, Numeric{"weight", Kind::Weight}}) {
        if (name != n.name) continue;
        if (!value.is_number()) return failure(inQuotes(name) + " must be a number");
        return std::optional(Styler::of(n.kind, value.get<double>()));
    }
    if (name == "invert_lightness") {
        if (!value.is_boolean()) return failure(inQuotes(name) + " must be true or false");
        return std::optional(Styler::invertLightness(value.get<bool>()));
    }
    if (name == "visibility") {
        std::string shown = value.is_string() ? value.get<std::string>() : "";
        if (shown == "on") return std::optional(Styler::shown(Visibility::On));
        if (shown == "off") return std::optional(Styler::shown(Visibility::Off));
        if (shown == "simplified") return std::optional(Styler::shown(Visibility::Simplified));
        return failure("\"visibility\" must be \"on\", \"off\" or \"simplified\"");
    }
    // Empty but not a failure: readStyleRule skips such a styler and keeps the rest of the rule.
    return std::optional<Styler>{};
}

void apply(ElementStyle& element, const Styler& styler) {
    using Kind = Styler::Kind;
    switch (styler.kind) {
        case Kind::Color:
            element.colour = styler.colour;
            break;
        case Kind::Hue:
            element.colour = withHue(element.colour, styler.colour);
            break;
        case Kind::Lightness:
            element.colour = withLightness(element.colour, styler.amount);
            break;
        case Kind::Saturation:
            element.colour = withSaturation(element.colour, styler.amount);
            break;
        case Kind::Gamma:
            element.colour = withGamma(element.colour, styler.amount);
            break;
        case Kind::InvertLightness:
            // False leaves the colour alone and does not undo an earlier inversion; true twice
            // takes lightness 0.2 to 0.8 and back.
            if (styler.invert) element.colour = withInvertedLightness(element.colour);
            break;
        case Kind::Visibility:
            element.visibility = styler.visibility;
            break;
        case Kind::Weight:
            // A negative weight passes the reader and counts as 0 here.
            element.weight = std::max(0.0, styler.amount);
            break;
    }
}

}  // namespace

std::string StyleError::message() const {
    return rule == 0 ? reason : "rule " + std::to_string(rule) + ": " + reason;
}

// One pass with a counter and no recursion, so deep input costs no stack. Square and curly
// brackets count alike and are not matched up, which is left to the parser. With a limit of 2, the
// third bracket of [[[ makes the depth 3 and ends the scan.
bool nestsWithin(std::string_view json, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket at depth 0 is ignored, as lowering the unsigned depth would
            // wrap it round.
            --depth;
        }
    }
    return true;
}

Result<StyleRule> readStyleRule(const json& item) {
    if (!item.is_object()) return failure("not an object");
    std::optional<std::string> feature = typeOf(item, "featureType");
    if (!feature) return failure("\"featureType\" must be a string");
    if (!isFeatureType(*feature)) return failure("unknown feature type " + inQuotes(*feature));
    std::optional<std::string> element = typeOf(item, "elementType");
    if (!element) return failure("\"elementType\" must be a string");
    if (!isElementType(*element)) return failure("unknown element type " + inQuotes(*element));
    auto stylers = item.find("stylers");
    if (stylers == item.end() || !stylers->is_array())
        return failure("\"stylers\" must be an array");
    StyleRule rule{*feature, *element, {}};
    for (const json& styler : *stylers) {
        if (!styler.is_object()) return failure("each styler must be an object");
        // nlohmann::json sorts an object's keys, so several stylers in one object come out
        // alphabetically, "color" before "lightness", however they were written. Separate objects
        // keep their order.
        for (const auto& [name, value] : styler.items()) {
            Result<std::optional<Styler>> read = readStyler(name, value);
            if (!read) return std::move(read).error();
            if (*read) rule.stylers.push_back(**read);
        }
    }
    return rule;
}

Result<std::vector<StyleRule>, StyleError> parseStyleDocument(std::string_view text) {
    if (!nestsWithin(text, kMaxStyleDepth))
        return StyleError{0, "the document nests deeper than a style does"};
    // Without exceptions a syntax error comes back as a discarded value, which is tested before
    // the array check so that it gets its own reason.
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return StyleError{0, "the document is not JSON"};
    if (!document.is_array()) return StyleError{0, "the document is not a JSON array of rules"};
    std::vector<StyleRule> rules;
    rules.reserve(document.size());
    for (std::size_t i = 0; i < document.size(); ++i) {
        Result<StyleRule> rule = readStyleRule(document[i]);
        // The first refused rule ends the loop and the rules read so far are dropped; index 2 is
        // reported as rule 3.
        if (!rule) return StyleError{i + 1, rule.error().message};
        rules.push_back(std::move(rule).value());
    }
    return rules;
}

// The loop indexes are cast to Feature and Element, so both enums must number their values from 0
// without gaps, in the order the elements table uses.
void applyStyle(SceneStyle& style, const std::vector<StyleRule>& rules) {
    for (const StyleRule& rule : rules) {
        for (std::size_t f = 0; f < kFeatureCount; ++f) {
            if (!selects(rule.featureType, featureTypeName(static_cast<Feature>(f)))) continue;
            for (std::size_t e = 0; e < kElementCount; ++e) {
                if (!selects(rule.elementType, elementTypeName(static_cast<Element>(e)))) continue;
                // Each styler works on what the one before it left: lightness -50 twice takes a
                // component of 0.8 to 0.4 and then 0.2.
                for (const Styler& styler : rule.stylers) apply(style.elements[f][e], styler);
            }
        }
    }
}

// The look is taken by value, so the caller's own stays as it was.
MapLook styledLook(MapLook look, const std::vector<StyleRule>& rules) {
    applyStyle(look.style, rules);
    look.name = "styled";
    return look;
}

}  // namespace sim::maps::drawing
