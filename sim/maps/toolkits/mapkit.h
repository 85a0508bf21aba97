// MapKit: MKMapView, the system's map view, with a night mode of its own.
#pragma once

#include "sim/maps/night_mode_map_view.h"

namespace sim::maps {

class MKMapView : public NightModeMapView {
  public:
    static Class staticClass();
    explicit MKMapView(Class cls = staticClass()) : NightModeMapView(cls) {}

    // Night mode on: the night palette; else its own day map.
    drawing::MapLook look() const override;
};

}  // namespace sim::maps
