// Two classes of particular apps that offer a dark mode of their own:
// AZVectorMapViewController (a night mode, set by `setNightMode:`) and GMSTilesEntityProvider
// (a high-contrast driving style, set by `setPreferHighContrastDrivingStyle:`).
#pragma once

#include "sim/maps/stand_in.h"

namespace sim::maps {

class AZVectorMapViewController : public StandIn {
  public:
    static Class staticClass();
    explicit AZVectorMapViewController(Class cls = staticClass()) : StandIn(cls) {}

    bool nightMode() const;

  private:
    friend struct AppMapClassMethods;
    void addState(foundation::NSMutableDictionary& state) const override;
    bool nightMode_ = false;
};

class GMSTilesEntityProvider : public StandIn {
  public:
    static Class staticClass();
    explicit GMSTilesEntityProvider(Class cls = staticClass()) : StandIn(cls) {}

    bool prefersHighContrastDrivingStyle() const;

  private:
    friend struct AppMapClassMethods;
    void addState(foundation::NSMutableDictionary& state) const override;
    bool highContrast_ = false;
};

}  // namespace sim::maps
