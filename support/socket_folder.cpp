#include "support/socket_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "support/open_beneath.h"

namespace support {

namespace {

Result<SocketFolder> asSocketFolder(Result<FileDescriptor> opened) {
    if (!opened) return std::move(opened).error();
    return SocketFolder(std::move(opened).value());
}

// `relative` without trailing slashes, split into the folder leading to it and its last name.
std::pair<std::string, std::string> splitLast(std::string_view relative) {
    while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) return {"", std::string(relative)};
    return {std::string(relative.substr(0, slash)), std::string(relative.substr(slash + 1))};
}

}  // namespace

Result<SocketFolder> SocketFolder::open(const std::filesystem::path& base,
                                        std::string_view relative) {
    return asSocketFolder(openBeneath(base, relative, {.folder = true}));
}

Result<SocketFolder> SocketFolder::openOrMake(const std::filesystem::path& base,
                                              std::string_view relative, mode_t mode) {
    FileDescriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return failure(base.string() + ": " + std::strerror(errno));
    return openOrMakeAt(folder.get(), base, relative, mode);
}

Result<SocketFolder> SocketFolder::openOrMakeAt(int baseFolder, const std::filesystem::path& base,
                                                std::string_view relative, mode_t mode) {
    const auto [leading, last] = splitLast(relative);
    auto parent = openBeneathAt(baseFolder, base, leading,
                                {.folder = true, .makeFolders = true, .folderMode = 0777});
    if (!parent) return std::move(parent).error();
    if (last.empty()) return SocketFolder(std::move(parent).value());
    // Made where the walk arrived; whatever already stands at the name is judged by the open.
    if (::mkdirat(parent->get(), last.c_str(), mode) != 0 && errno != EEXIST) {
        return failure((base / leading / last).string() + ": " + std::strerror(errno));
    }
    return asSocketFolder(openBeneathAt(parent->get(), base / leading, last, {.folder = true}));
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
