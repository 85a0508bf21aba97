// Whether Duskveil is active in this app: its initialiser decides once, at load, and an active
// library observes its settings notification while an inert one observes nothing. So the app
// reports the decision the library made, not one of its own: it looks for an observation of
// this process in the notification's folder. Ask before the app observes the name itself.
#pragma once

namespace sim::apps {

bool duskveilObservesItsSettings();

}  // namespace sim::apps
