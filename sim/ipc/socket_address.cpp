#include "sim/ipc/socket_address.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/corefoundation/NotifyFolder.h"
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

std::optional<SocketFolder> SocketFolder::open(const std::filesystem::path& folder, bool create) {
    if (create) {
        std::error_code ignored;
        std::filesystem::create_directories(folder.parent_path(), ignored);
        ::mkdir(folder.c_str(), 0700);
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return SocketFolder(fd);
}

sockaddr_un SocketFolder::addressOf(std::string_view file) const {
    return corefoundation::detail::OpenFolder::addressIn(fd_.get(), file);
}

socklen_t addressLength(const sockaddr_un& address) {
    return corefoundation::detail::addressLength(address);
}

}  // namespace sim::ipc
