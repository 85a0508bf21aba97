// The bundle's page classes, registered in the runtime so the Settings app finds the
// principal class, and the pages the root links to, by name.
#pragma once

namespace duskveilsettings {

// Registers DVRootListController and MyTweaksController; harmless to call again.
void registerPageClasses();

}  // namespace duskveilsettings
