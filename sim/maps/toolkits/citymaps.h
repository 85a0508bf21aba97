// TACitymapsMapView: the map view of the Citymaps app, which offers no dark look of its own;
// it has a layer, whose filters decide how it is drawn.
#pragma once

#include "platform/quartzcore/CALayer.h"
#include "sim/maps/stand_in.h"

namespace sim::maps {

class TACitymapsMapView : public StandIn {
  public:
    static Class staticClass();
    explicit TACitymapsMapView(Class cls = staticClass());

    CALayer* layer() const noexcept { return layer_.get(); }
    // The names of the layer's filters, in order.
    std::vector<std::string> layerFilterNames() const;

    // Its own day map, inverted when the layer's filters hold "colorInvert".
    drawing::MapLook look() const override;

  private:
    void addState(foundation::NSMutableDictionary& state) const override;
    const objc::Ref<CALayer> layer_;  // the view's own layer, for its whole life
    int layouts_ = 0;
};

}  // namespace sim::maps
