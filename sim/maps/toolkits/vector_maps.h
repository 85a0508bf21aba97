// AZVectorMapViewController: the map controller of the VectorMaps app, with a night mode of
// its own, set by `setNightMode:`.
#pragma once

#include "sim/maps/stand_in.h"

namespace sim::maps {

class AZVectorMapViewController : public StandIn {
  public:
    static Class staticClass();
    explicit AZVectorMapViewController(Class cls = staticClass()) : StandIn(cls) {}

    bool nightMode() const;

    // Its night mode on: its own night map; else its day map.
    drawing::MapLook look() const override;

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    bool nightMode_ = false;
};

}  // namespace sim::maps
