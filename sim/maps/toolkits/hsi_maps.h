// HSIMapView: the map view of the HSIMaps app, whose look is named by a scheme string
// ("normal.day", "normal.night", ...).
#pragma once

#include "platform/foundation/NSString.h"
#include "sim/maps/stand_in.h"

namespace sim::maps {

class HSIMapView : public StandIn {
  public:
    static Class staticClass();
    explicit HSIMapView(Class cls = staticClass()) : StandIn(cls) {}

    objc::Ref<NSString> mapScheme() const;  // none until one is set

    // A scheme holding ".night": its night scheme; else its day scheme.
    drawing::MapLook look() const override;

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    objc::Ref<NSString> scheme_;
};

}  // namespace sim::maps
