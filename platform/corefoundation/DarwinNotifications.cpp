#include "platform/corefoundation/DarwinNotifications.h"

#include <system_error>

#include "platform/corefoundation/DarwinCenter.h"
#include "platform/corefoundation/NotifyFolder.h"

namespace corefoundation {

std::optional<std::string> darwinNameRefusal(std::string_view name) {
    return detail::DarwinCenter::nameRefusal(name);
}

std::filesystem::path darwinObserverFolder(std::string_view name) {
    return detail::notifyFolderFor(name);
}

bool processObservesDarwinName(pid_t pid, std::string_view name) {
    // An observation is a socket "<pid>-<n>" in the name's folder (NotifyFolder.h).
    const std::string mine = std::to_string(pid) + "-";
    std::error_code error;
    std::filesystem::directory_iterator entry(detail::notifyFolderFor(name), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().filename().string().starts_with(mine)) return true;
    }
    return false;
}

std::optional<std::string> observeDarwinName(const void* observer, CFNotificationCallback callback,
                                             std::string_view name) {
    return detail::DarwinCenter::shared().addObserver(CFNotificationCenterGetDarwinNotifyCenter(),
                                                      observer, callback, name);
}

}  // namespace corefoundation
