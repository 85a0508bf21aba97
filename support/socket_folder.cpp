#include "support/socket_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <iterator>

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
    // "/proc/self/fd/<folder>/<file>", cut to what sun_path holds before its NUL. Written by
    // hand rather than formatted: a post forms one address for every socket it sends to, and an
    // observation one for its bind.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    char* at = address.sun_path;
    char* const last = address.sun_path + sizeof address.sun_path - 1;  // the NUL's place
    const auto put = [&](std::string_view text) {
        const std::size_t room = static_cast<std::size_t>(last - at);
        const std::size_t taken = std::min(text.size(), room);
        std::memcpy(at, text.data(), taken);
        at += taken;
    };
    char digits[16];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), folderFd);
    put("/proc/self/fd/");
    put(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
    put("/");
    put(file);
    return address;  // zero-filled, so the text ends with its NUL
}

socklen_t socketAddressLength(const sockaddr_un& address) {
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(address.sun_path) +
                                  1);
}

}  // namespace support
