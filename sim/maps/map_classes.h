// The map classes that simulated apps carry, registered by name, and what a stand-in map tells
// of itself.
//
// An app registers the classes it carries before the substrate loader runs, as the device's
// loader maps an app and its linked frameworks before any injected library starts. A class
// that a framework brings (the Photos places map, PXPlacesMapView, in PlacesKit) is not among
// them: it exists only in a process that has loaded the framework.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "sim/maps/drawing/map_look.h"

namespace sim::maps {

// The names registerMapClass accepts: every catalogue class that an app carries from its
// start, and the companion classes that come with them ("GMSMapStyle").
const std::vector<std::string>& appMapClassNames();

// Registers one class (registering twice is harmless); false for a name not listed above.
bool registerMapClass(std::string_view name);
// Registers every listed class; false when one of the names is not known (the others are
// registered all the same).
bool registerMapClasses(std::span<const std::string> names);

// What a stand-in object recorded (see StandIn::state), or none for an object that is none or
// no stand-in.
objc::Ref<foundation::NSDictionary> state(const objc::Object* object);

// How a stand-in map draws now (see StandIn::look), or none for an object that is none or no
// stand-in.
std::optional<drawing::MapLook> lookOf(const objc::Object* object);

}  // namespace sim::maps
