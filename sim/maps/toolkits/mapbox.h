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

    // A dark style ("mapbox://styles/mapbox/dark-v9": the style's name begins with "dark"):
    // night; else its own day map.
    drawing::MapLook look() const override;

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    objc::Ref<NSURL> styleURL_;
};

}  // namespace sim::maps
