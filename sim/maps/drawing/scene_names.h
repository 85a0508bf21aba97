// The names a generated town gives its features, drawn from lists per kind of feature.
#pragma once

#include <string>

#include "sim/maps/drawing/scene_kinds.h"
#include "sim/maps/drawing/scene_random.h"

namespace sim::maps::drawing {

class SceneNames {
  public:
    explicit SceneNames(SceneRandom& random);

    std::string local();                         // "Cedar Lane"
    std::string arterial();                      // "Harbour Avenue"
    std::string highway();                       // "Ring Road"
    std::string river();                         // "Silver River"
    std::string coast();                         // "Heron Bay"
    std::string lake();                          // "Lake Amber"
    std::string park();                          // "Linden Gardens"
    std::string place(Feature pointOfInterest);  // "Town Hall"
    std::string station();                       // "Mill Street Station"
    std::string railLine();                      // "Harbour Line"
    std::string locality();                      // "Westbrook"
    std::string neighbourhood();

  private:
    SceneRandom& random_;
    NamePool roots_, localKinds_, arterialKinds_, highways_, waters_, parkKinds_, attractions_,
        businesses_, offices_, clinics_, schools_, lines_, localities_, neighbourhoods_;
};

}  // namespace sim::maps::drawing
