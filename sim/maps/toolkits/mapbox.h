// The Mapbox SDK: MGLMapView, a map view that draws the style found at its style URL.
#pragma once

#include "platform/foundation/NSURL.h"
#include "sim/maps/stand_in.h"

namespace sim::maps {

class MGLMapView : public StandIn {
  public:
    static Class staticClass();
    explicit MGLMapView(Class cls = staticClass()) : StandIn(cls) {}

    objc::Ref<NSURL> styleURL() const;  // none until one is set

    // The style the URL names among those the stand-in knows (Streets, Outdoors, Light, Dark,
    // Navigation Night, by their "mapbox://styles/mapbox/..." URLs), each in its own colours:
    // a dark style is "night", any other "day"; an unknown URL or none draws Streets.
    drawing::MapLook look() const override;

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    objc::Ref<NSURL> styleURL_;
};

}  // namespace sim::maps
