/*
 * Answers questions about a Darwin notification name for callers outside the centre. Each function
 * hands the name to DarwinCenter or to the folder naming and keeps no state of its own. Making and
 * listing a folder both ask for the device root anew on each call.
 */
#include "platform/corefoundation/DarwinNotifications.h"

#include "platform/corefoundation/DarwinCenter.h"
#include "platform/corefoundation/NotifyFolder.h"
#include "platform/device/device_root.h"
#include "support/open_beneath.h"
#include "support/socket_folder.h"

namespace corefoundation {

std::optional<std::string> darwinNameRefusal(std::string_view name) {
    // A static call, so checking a name does not create the centre.
    return detail::DarwinCenter::nameRefusal(name);
}

std::filesystem::path darwinObserverFolder(std::string_view name) {
    return detail::notifyFolderFor(name);
}

support::Status makeDarwinObserverFolder(std::string_view name) {
    support::Result<support::SocketFolder> made = support::SocketFolder::openOrMake(
        device::root(), detail::notifyFolderBeneathRoot(name), 0777);
    if (!made) return std::move(made).error();
    return {};
}

bool processObservesDarwinName(pid_t pid, std::string_view name) {
    // An observation is a socket "<pid>-<n>" in the name's folder (NotifyFolder.h).
    // The folder is listed as the walk beneath the root opens it (no link is followed).
    const std::string mine = std::to_string(pid) + "-";
    auto folder = support::openBeneath(device::root(), detail::notifyFolderBeneathRoot(name),
                                       {.folder = true});
    if (!folder) return false;
    for (const std::string& entry : support::folderEntries(folder->get())) {
        // The dash ends the number: for pid 12 the prefix "12-" matches "12-3" but not "123-1".
        // Only entry names are compared; no socket is contacted.
        if (entry.starts_with(mine)) return true;
    }
    return false;
}

std::optional<std::string> observeDarwinName(const void* observer, CFNotificationCallback callback,
                                             std::string_view name) {
    return detail::DarwinCenter::shared().addObserver(CFNotificationCenterGetDarwinNotifyCenter(),
                                                      observer, callback, name);
}

}  // namespace corefoundation
