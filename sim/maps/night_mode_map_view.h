// The shape of the map views that offer a night mode of their own (MapKit's MKMapView and the
// Photos places map, PXPlacesMapView): one flag, read by `_showsNightMode` and
// `showsNightMode` and set by `_setShowsNightMode:`; `layoutSubviews` only counts. Each
// toolkit's file registers its class and says how it looks.
#pragma once

#include "sim/maps/stand_in.h"

namespace sim::maps {

class NightModeMapView : public StandIn {
  public:
    using StandIn::StandIn;

    bool showsNightMode() const;
    int layoutCount() const;

  protected:
    static void defineMethods(Class cls);

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    bool nightMode_ = false;
    int layouts_ = 0;
};

}  // namespace sim::maps
