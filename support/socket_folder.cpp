#include "support/socket_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace support {

std::optional<SocketFolder> SocketFolder::open(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return SocketFolder(fd);
}

std::optional<SocketFolder> SocketFolder::openOrMake(const std::filesystem::path& folder,
                                                     mode_t mode) {
    std::error_code ignored;  // whether the folder can be had shows in the open that follows
    std::filesystem::create_directories(folder.parent_path(), ignored);
    ::mkdir(folder.c_str(), mode);
    return open(folder.string());
}

sockaddr_un SocketFolder::addressIn(int folderFd, std::string_view file) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%.*s", folderFd,
                  static_cast<int>(file.size()), file.data());
    return address;
}

socklen_t socketAddressLength(const sockaddr_un& address) {
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(address.sun_path) +
                                  1);
}

}  // namespace support
