// PlacesKit, the private framework of the Photos places map: PXPlacesMapView, a map view with
// a night mode of its own. The class exists only in a process that has loaded the framework
// (its executable, placeskit_framework.cpp, registers it when loaded).
#pragma once

#include "sim/maps/night_mode_map_view.h"

namespace sim::maps {

class PXPlacesMapView : public NightModeMapView {
  public:
    static Class staticClass();
    explicit PXPlacesMapView(Class cls = staticClass()) : NightModeMapView(cls) {}

    // Night mode on: MapKit's night (the places map is MapKit inside); else its own day map.
    drawing::MapLook look() const override;
};

// What the framework's initialiser does; a process that has not loaded the framework never
// calls it.
void registerPlacesKitClasses();

}  // namespace sim::maps
