// The map classes that simulated apps carry, registered by name.
//
// An app registers the classes it carries before the substrate loader runs, as the device's
// loader maps an app and its linked frameworks before any injected library starts. The Photos
// places map, PXPlacesMapView, is not among them: it exists only in a process that has loaded
// the PlacesKit framework (see placeskit.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDictionary.h"

namespace sim::maps {

// The names registerMapClass accepts: "GMSMapView", "GMSMapStyle", "HSIMapView", "MKMapView",
// "MGLMapView", "TACitymapsMapView", "AZVectorMapViewController", "GMSTilesEntityProvider".
const std::vector<std::string>& appMapClassNames();

// Registers one class (registering twice is harmless); false for a name not listed above.
bool registerMapClass(std::string_view name);
// Registers every listed class; false when one of the names is not known (the others are
// registered all the same).
bool registerMapClasses(std::span<const std::string> names);

// What a stand-in object recorded (see StandIn::state), or none for an object that is none or
// no stand-in.
objc::Ref<foundation::NSDictionary> state(const objc::Object* object);

}  // namespace sim::maps
