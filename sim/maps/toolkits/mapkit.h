// MapKit: MKMapView, the system's map view, with a night mode of its own.
#pragma once

#include "sim/maps/night_mode_map_view.h"

namespace sim::maps {

class MKMapView : public NightModeMapView {
  public:
    static Class staticClass();
    explicit MKMapView(Class cls = staticClass()) : NightModeMapView(cls) {}

    // MapKit's look for its night mode (see mapKitLook).
    drawing::MapLook look() const override;
};

// MapKit's own day map, or its dark map while its night mode is on ("day", "night"). Maps
// built on MapKit draw their night with it.
drawing::MapLook mapKitLook(bool nightMode);

}  // namespace sim::maps
