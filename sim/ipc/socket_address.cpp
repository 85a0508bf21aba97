/*
 * Works out where sockets live and what they are called, splitting a folder into a base and a
 * relative path before it is opened or looked for.
 */
#include "sim/ipc/socket_address.h"

#include "platform/device/device_root.h"
#include "support/open_beneath.h"

namespace sim::ipc {

std::filesystem::path socketFolder() {
    auto run = device::hostPath(device::kRunFolder);
    return (run ? *run : device::root()) / "sockets";
}

Result<SocketFolder> openSocketFolder(const std::filesystem::path& folder, bool make) {
    const device::BeneathPlace place = device::placeBeneathRoot(folder);
    if (make) return SocketFolder::openOrMake(place.base, place.relative, kSocketFolderMode);
    return SocketFolder::open(place.base, place.relative);
}

bool socketFolderAbsent(const std::filesystem::path& folder) {
    const device::BeneathPlace place = device::placeBeneathRoot(folder);
    return support::absentBeneath(place.base, place.relative);
}

std::optional<std::string> appSocketName(std::string_view bundleId) {
    // The result must be one file name: "com.apple.Maps" gives "app-com.apple.Maps", while a slash
    // would lead into another folder and a null byte would end the name early as a C string.
    if (bundleId.empty() || bundleId.size() > 200 || bundleId.front() == '.' ||
        bundleId.find('/') != std::string_view::npos ||
        bundleId.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return "app-" + std::string(bundleId);
}

}  // namespace sim::ipc
