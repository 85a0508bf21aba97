#include "sim/apps/booted/duskveil_presence.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "injector/Duskveil.h"
#include "platform/corefoundation/NotifyFolder.h"

namespace sim::apps {

bool duskveilObservesItsSettings() {
    // An observation is a socket "<pid>-<n>" in the name's folder (NotifyFolder.h).
    const std::string mine = std::to_string(::getpid()) + "-";
    std::error_code error;
    std::filesystem::directory_iterator entry(
        corefoundation::detail::notifyFolderFor(duskveil::kSettingsChangedNotification), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().filename().string().starts_with(mine)) return true;
    }
    return false;
}

}  // namespace sim::apps
