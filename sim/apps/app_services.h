// What the app host offers a protocol session beyond the runtime: the stand-ins' recorded
// state, their pictures, and whether an injected library replaced a method.
#pragma once

#include <string>
#include <vector>

#include "sim/apps/protocol_session.h"

namespace sim::apps {

// `onDemandFrameworks`: device paths of frameworks the app loads when it first needs a class
// it does not have yet (as Photos loads PlacesKit for its places map).
SessionServices appServices(std::vector<std::string> onDemandFrameworks);

}  // namespace sim::apps
