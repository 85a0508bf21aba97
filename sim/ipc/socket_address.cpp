#include "sim/ipc/socket_address.h"

#include "platform/device/device_root.h"

namespace sim::ipc {

std::filesystem::path socketFolder() {
    auto run = device::hostPath(device::kRunFolder);
    return (run ? *run : device::root()) / "sockets";
}

std::optional<std::string> appSocketName(std::string_view bundleId) {
    if (bundleId.empty() || bundleId.size() > 200 || bundleId.front() == '.' ||
        bundleId.find('/') != std::string_view::npos ||
        bundleId.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return "app-" + std::string(bundleId);
}

}  // namespace sim::ipc
