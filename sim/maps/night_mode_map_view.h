// The map views that offer a night mode of their own: MapKit's MKMapView and the Photos
// places map, PXPlacesMapView (which lives in the PlacesKit framework, see placeskit.h).
// Both keep one flag, read by `_showsNightMode` and `showsNightMode` and set by
// `_setShowsNightMode:`; `layoutSubviews` only counts.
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
    friend struct NightModeMapViewMethods;
    void addState(foundation::NSMutableDictionary& state) const override;
    bool nightMode_ = false;
    int layouts_ = 0;
};

class MKMapView : public NightModeMapView {
  public:
    static Class staticClass();
    explicit MKMapView(Class cls = staticClass()) : NightModeMapView(cls) {}
};

class PXPlacesMapView : public NightModeMapView {
  public:
    static Class staticClass();
    explicit PXPlacesMapView(Class cls = staticClass()) : NightModeMapView(cls) {}
};

}  // namespace sim::maps
