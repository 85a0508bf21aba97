/*
 * Keeps the Mail and Safari entries in one static list, built on the first call and returned by
 * reference.
 */
#include "sim/device/system_apps.h"

namespace sim {

const std::vector<SimulatedApp>& systemApps() {
    static const std::vector<SimulatedApp> apps = {
        {"MobileMail", "com.apple.mobilemail", {"mailto"}, {}},
        {"MobileSafari", "com.apple.mobilesafari", {"http", "https"}, {}},
    };
    return apps;
}

}  // namespace sim
