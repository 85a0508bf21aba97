// What the map scene is made of, named as the Google Maps style format names it, so that a
// style rule lands where it says: every feature of the scene has one of the leaf feature types
// below, and every drawn part of a feature one of the leaf element types. A rule's type
// selects itself and every type below it ("road" selects "road.highway"), "all" selects
// everything.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace sim::maps::drawing {

enum class Feature : std::size_t {
    Land,           // landscape.natural
    Blocks,         // landscape.man_made
    Park,           // poi.park
    Attraction,     // poi.attraction
    Business,       // poi.business
    Government,     // poi.government
    Medical,        // poi.medical
    School,         // poi.school
    Water,          // water
    Highway,        // road.highway
    Arterial,       // road.arterial
    Local,          // road.local
    TransitLine,    // transit.line
    Station,        // transit.station.rail
    Locality,       // administrative.locality
    Neighbourhood,  // administrative.neighborhood
};
inline constexpr std::size_t kFeatureCount = 16;

enum class Element : std::size_t {
    Fill,        // geometry.fill
    Stroke,      // geometry.stroke
    TextFill,    // labels.text.fill
    TextStroke,  // labels.text.stroke
    Icon,        // labels.icon
};
inline constexpr std::size_t kElementCount = 5;

// The format's name of each leaf type.
std::string_view featureTypeName(Feature feature);
std::string_view elementTypeName(Element element);

// Every feature and element type the format knows, leaves and parents, "all" included.
bool isFeatureType(std::string_view name);
bool isElementType(std::string_view name);

// Whether a rule naming type `rule` selects the type `name`: "all", the name itself, or a
// parent of it ("road" selects "road.local", not "roadside").
bool selects(std::string_view rule, std::string_view name);

constexpr std::size_t index(Feature f) {
    return static_cast<std::size_t>(f);
}
constexpr std::size_t index(Element e) {
    return static_cast<std::size_t>(e);
}

}  // namespace sim::maps::drawing
