/*
 * Looks up this process's pid among the observers of the settings notification, so an observer the
 * app added would count too.
 */
#include "sim/apps/booted/duskveil_presence.h"

#include <unistd.h>

#include "injector/settings_store.h"
#include "platform/corefoundation/DarwinNotifications.h"

namespace sim::apps {

bool duskveilObservesItsSettings() {
    return corefoundation::processObservesDarwinName(::getpid(),
                                                     duskveil::kSettingsChangedNotification);
}

}  // namespace sim::apps
