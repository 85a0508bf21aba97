// What the replacements of the hook table build while night mode is on.
#pragma once

#include <string_view>

#include "platform/objc/ref.h"

namespace duskveil {

// Mapbox's published dark style, version 9, in the Mapbox SDK's style-URL scheme.
inline constexpr std::string_view kDarkStyleURL = "mapbox://styles/mapbox/dark-v9";
inline constexpr std::string_view kMapStyleClassName = "GMSMapStyle";
inline constexpr std::string_view kInvertFilterName = "colorInvert";

// A new style parsed from NightStyleJSON by the GMSMapStyle class, or none when the class is
// absent or rejects the document. The class is looked up until it is found, then kept in
// NightModeState; the style itself is never kept.
objc::Ref<objc::Object> buildNightStyle();

// The scheme with every ".day" replaced by ".night" (literal, case-sensitive, also inside a
// longer name); none, and anything that is not a string, come back unchanged.
objc::Ref<objc::Object> nightScheme(objc::Object* scheme);

}  // namespace duskveil
