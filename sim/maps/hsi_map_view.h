// HSIMapView: a map view whose look is named by a scheme string ("standard.day", ...).
#pragma once

#include "platform/foundation/NSString.h"
#include "sim/maps/stand_in.h"

namespace sim::maps {

class HSIMapView : public StandIn {
  public:
    static Class staticClass();
    explicit HSIMapView(Class cls = staticClass()) : StandIn(cls) {}

    objc::Ref<NSString> mapScheme() const;  // none until one is set

  private:
    friend struct HSIMapViewMethods;
    void addState(foundation::NSMutableDictionary& state) const override;
    objc::Ref<NSString> scheme_;
};

}  // namespace sim::maps
