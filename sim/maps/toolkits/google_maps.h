// The Google Maps SDK and app: GMSMapView, a map view that draws with the style stored last
// (a GMSMapStyle, see gms_map_style.h), and GMSTilesEntityProvider, the app's tile provider,
// which offers a high-contrast driving style of its own.
#pragma once

#include "sim/maps/stand_in.h"
#include "sim/maps/toolkits/gms_map_style.h"

namespace sim::maps {

class GMSMapView : public StandIn {
  public:
    static Class staticClass();
    explicit GMSMapView(Class cls = staticClass()) : StandIn(cls) {}

    // The style stored by setMapStyle: (none before, or after none was stored).
    objc::Ref<GMSMapStyle> mapStyle() const;

    // The style's rules applied to the SDK's own day map ("styled"); none stored: that day map.
    drawing::MapLook look() const override;

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    objc::Ref<GMSMapStyle> style_;
};

// The SDK's own day map, which every style document starts from.
drawing::MapLook googleMapsDayLook();

class GMSTilesEntityProvider : public StandIn {
  public:
    static Class staticClass();
    explicit GMSTilesEntityProvider(Class cls = staticClass()) : StandIn(cls) {}

    bool prefersHighContrastDrivingStyle() const;

    // The high-contrast driving style: the driving palette; else its own day map.
    drawing::MapLook look() const override;

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    bool highContrast_ = false;
};

}  // namespace sim::maps
