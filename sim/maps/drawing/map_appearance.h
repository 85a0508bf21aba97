// How a stand-in map draws now, decided from what it recorded, as its toolkit would:
// - GMSMapView: the style stored last, its rules applied to the day palette (none: day);
// - MKMapView, PXPlacesMapView: night mode on: night, else day;
// - MGLMapView: a dark style URL (its style name begins with "dark"): night, else day;
// - HSIMapView: a scheme holding ".night": night, else day;
// - TACitymapsMapView: day, inverted when its layer's filters hold "colorInvert";
// - AZVectorMapViewController: its night mode on: night, else day;
// - GMSTilesEntityProvider: high-contrast driving style: the driving palette, else day.
#pragma once

#include <optional>

#include "platform/objc/object.h"
#include "sim/maps/drawing/map_palette.h"

namespace sim::maps {

struct MapLook {
    MapPalette palette;
    bool inverted = false;  // a "colorInvert" layer filter applies to the drawn map
};

// None for an object that is none or no map stand-in.
std::optional<MapLook> lookOf(const objc::Object* object);

}  // namespace sim::maps
