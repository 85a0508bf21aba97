/*
 * Holds the style format's type names in two forms: arrays indexed by the Feature and Element
 * enums, which name what the scene draws, and wider lists with the parent types, which answer
 * whether a name is known at all. The selection test uses neither; it works on the dotted names
 * alone.
 */
#include "sim/maps/drawing/scene_kinds.h"

#include <algorithm>

namespace sim::maps::drawing {

namespace {

// Indexed by Feature, so the order must follow the enum. A missing entry at the end still compiles
// and leaves an empty name. Each name here is also in kAllFeatureTypes, and a new leaf needs
// adding to both.
constexpr std::array<std::string_view, kFeatureCount> kFeatureNames = {
    "landscape.natural",
    "landscape.man_made",
    "poi.park",
    "poi.attraction",
    "poi.business",
    "poi.government",
    "poi.medical",
    "poi.school",
    "water",
    "road.highway",
    "road.arterial",
    "road.local",
    "transit.line",
    "transit.station.rail",
    "administrative.locality",
    "administrative.neighborhood",
};

// Indexed by Element, in the enum's order.
constexpr std::array<std::string_view, kElementCount> kElementNames = {
    "geometry.fill", "geometry.stroke", "labels.text.fill", "labels.text.stroke", "labels.icon"};

// The format's whole hierarchy, parents included, whether or not the scene draws them.
constexpr std::string_view kAllFeatureTypes[] = {
    "all",
    "administrative",
    "administrative.country",
    "administrative.land_parcel",
    "administrative.locality",
    "administrative.neighborhood",
    "administrative.province",
    "landscape",
    "landscape.man_made",
    "landscape.natural",
    "landscape.natural.landcover",
    "landscape.natural.terrain",
    "poi",
    "poi.attraction",
    "poi.business",
    "poi.government",
    "poi.medical",
    "poi.park",
    "poi.place_of_worship",
    "poi.school",
    "poi.sports_complex",
    "road",
    "road.arterial",
    "road.highway",
    "road.highway.controlled_access",
    "road.local",
    "transit",
    "transit.line",
    "transit.station",
    "transit.station.airport",
    "transit.station.bus",
    "transit.station.rail",
    "water",
};

constexpr std::string_view kAllElementTypes[] = {
    "all",         "geometry",    "geometry.fill",    "geometry.stroke",    "labels",
    "labels.icon", "labels.text", "labels.text.fill", "labels.text.stroke",
};

// Taking the array by reference lets N follow each list's length. The match is exact and
// case-sensitive: "Road" is not listed.
template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// The index is not checked, so the value must be one of the enumerators. The view points at static
// text and stays valid.
std::string_view featureTypeName(Feature feature) {
    return kFeatureNames[index(feature)];
}

std::string_view elementTypeName(Element element) {
    return kElementNames[index(element)];
}

bool isFeatureType(std::string_view name) {
    return listed(kAllFeatureTypes, name);
}

bool isElementType(std::string_view name) {
    return listed(kAllElementTypes, name);
}

// Selection runs downwards only: "road.local" does not select "road". The length test comes first
// so that the character after the prefix exists when it is read. Neither name is checked against
// the lists, so an unknown rule simply selects nothing known unless it is a dotted parent.
bool selects(std::string_view rule, std::string_view name) {
    if (rule == "all" || rule == name) return true;
    return name.size() > rule.size() && name.starts_with(rule) && name[rule.size()] == '.';
}

}  // namespace sim::maps::drawing
