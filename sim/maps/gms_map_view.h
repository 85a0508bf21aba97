// GMSMapView (Google Maps SDK): a map view that draws with the style stored last.
#pragma once

#include "sim/maps/gms_map_style.h"
#include "sim/maps/stand_in.h"

namespace sim::maps {

class GMSMapView : public StandIn {
  public:
    static Class staticClass();
    explicit GMSMapView(Class cls = staticClass()) : StandIn(cls) {}

    // The style stored by setMapStyle: (none before, or after none was stored).
    objc::Ref<GMSMapStyle> mapStyle() const;

  private:
    friend struct GMSMapViewMethods;
    void addState(foundation::NSMutableDictionary& state) const override;
    objc::Ref<GMSMapStyle> style_;
};

}  // namespace sim::maps
