// The PlacesKit stand-in framework: a bundle at kPlacesKitPath whose executable registers the
// Photos places map, PXPlacesMapView, when it is loaded (NSBundle load, or dlopen).
#pragma once

#include <string_view>

namespace sim::maps {

inline constexpr std::string_view kPlacesKitPath =
    "/System/Library/PrivateFrameworks/PlacesKit.framework";

// What the framework's initialiser does; a process that has not loaded the framework never
// calls it.
void registerPlacesKitClasses();

}  // namespace sim::maps
