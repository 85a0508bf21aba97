#include "support/open_beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define OPEN_BENEATH_HAS_OPENAT2 1
#endif

namespace support {

namespace {

std::vector<std::string> componentsOf(std::string_view relative) {
    std::vector<std::string> parts;
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        std::string_view part = relative.substr(0, slash);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
    }
    return parts;
}

Error why(const std::filesystem::path& path, const char* what) {
    return failure(path.string() + ": " + what);
}

Error why(const std::filesystem::path& path, int error) {
    if (error == ELOOP || error == ENOTDIR)
        return why(path, "is a link or passes through one, which is not followed");
    return failure(path.string() + ": " + std::strerror(error));
}

int openFolderAt(int at, const std::string& name) {
    int fd;
    do {
        fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Why the folder `name` of `at` (reached as `path`) could not be opened, `error` the open's:
// what stands there when it is no folder and no link, rather than the kernel's word for it.
Error whyNoFolder(int at, const std::string& name, const std::filesystem::path& path, int error) {
    struct stat st {};
    if ((error == ENOTDIR || error == ELOOP) &&
        ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) &&
        !S_ISDIR(st.st_mode)) {
        if (S_ISFIFO(st.st_mode)) return why(path, "is a FIFO, not a folder");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return why(path, "is a device file, not a folder");
        if (S_ISSOCK(st.st_mode)) return why(path, "is a socket, not a folder");
        return why(path, "is a file, not a folder");
    }
    return why(path, error);
}

#if defined(SYS_openat2) && defined(OPEN_BENEATH_HAS_OPENAT2)
constexpr std::uint64_t kResolveBeneath = RESOLVE_BENEATH;
// Cleared once the kernel (or valgrind) answers that it has no openat2, so that no later open
// asks it again.
std::atomic<bool> haveOpenat2{true};
#else
constexpr std::uint64_t kResolveBeneath = 0;
#endif

// `path` (relative to `at`) opened in one openat2 call that follows no link, nor a /proc magic
// link, with `resolve` on top. -1 when it fails for any reason (no openat2, a filter refusing
// it, a link, a file missing...).
int openat2Once(int at, const char* path, int flags, mode_t mode, std::uint64_t resolve) {
#if defined(SYS_openat2) && defined(OPEN_BENEATH_HAS_OPENAT2)
    if (!haveOpenat2.load(std::memory_order_relaxed)) return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = resolve | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, at, path, &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOSYS) haveOpenat2.store(false, std::memory_order_relaxed);
    return static_cast<int>(fd);
#else
    (void)at, (void)path, (void)flags, (void)mode, (void)resolve;
    return -1;
#endif
}

std::string joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

// The whole path opened in one call where the kernel has openat2, resolved as the walk
// resolves it: beneath `at`, no link followed (nor a /proc magic link), no "..". -1 when it
// fails for any reason: the walk then does it again, component by component, and makes what
// is missing or says what is wrong where.
int openAtOnce(int at, const std::vector<std::string>& parts, int flags, mode_t mode) {
    return openat2Once(at, joined(parts).c_str(), flags, mode, kResolveBeneath);
}

const char* kindOf(mode_t mode);

// `file`, opened non-blocking, when it is a regular file (made blocking again); else why not.
Result<FileDescriptor> regularFile(FileDescriptor file, const std::filesystem::path& reached) {
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return why(reached, errno);
    if (!S_ISREG(st.st_mode)) return why(reached, kindOf(st.st_mode));
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return why(reached, errno);
    return file;
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device file, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    if (S_ISDIR(mode)) return "is a folder, not a regular file";
    return "is not a regular file";
}

// The flags every open of a file beneath a base takes: non-blocking, so that a FIFO put
// there answers at once instead of waiting for a peer.
int fileFlagsOf(const BeneathOpen& how) {
    return how.flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

// `relative` beneath `base` opened by one openat2 of the joined path that follows no link
// anywhere on it; none when that call fails or cannot be made, or `relative` holds ".." or
// names the base itself (the walk answers those). The path is joined as it stands, since the
// kernel takes "." and doubled slashes as the walk does.
std::optional<FileDescriptor> openWholePath(const std::filesystem::path& base,
                                            std::string_view relative, const BeneathOpen& how) {
    if (base.empty()) return std::nullopt;
    bool namesSomething = false;
    for (std::string_view rest = relative; !rest.empty();) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") namesSomething = true;
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    }
    if (!namesSomething) return std::nullopt;
    std::string path;
    path.reserve(base.native().size() + 1 + relative.size());
    path = base.native();
    if (path.back() != '/') path += '/';
    path += relative;
    const int flags = how.folder ? O_RDONLY | O_DIRECTORY | O_CLOEXEC : fileFlagsOf(how);
    const int fd = openat2Once(AT_FDCWD, path.c_str(), flags, how.mode, 0);
    if (fd < 0) return std::nullopt;
    FileDescriptor opened(fd);
    if (how.folder) return opened;
    // What is no regular file, or cannot be made blocking again, the walk opens again to say so.
    Result<FileDescriptor> file = regularFile(std::move(opened), path);
    if (!file) return std::nullopt;
    return std::move(*file);
}

}  // namespace

Result<FileDescriptor> openBeneath(const std::filesystem::path& base, std::string_view relative,
                                   const BeneathOpen& how) {
    // Where no link stands anywhere on the whole path, the base's own folders included, one
    // openat2 of base and relative joined reaches what the walk beneath the base would reach
    // (no ".." is let through, so nothing climbs out of the base either), and the base needs
    // no descriptor of its own. Anything else (a link in the base, a refusal, something
    // missing) is left to the walk, which says what is wrong where.
    if (std::optional<FileDescriptor> whole = openWholePath(base, relative, how))
        return std::move(*whole);
    // The base itself is the caller's choice (a root given on the command line may be a link).
    FileDescriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return why(base, errno);
    return openBeneathAt(folder.get(), base, relative, how);
}

Result<FileDescriptor> openBeneathAt(int baseFolder, const std::filesystem::path& base,
                                     std::string_view relative, const BeneathOpen& how) {
    std::vector<std::string> parts = componentsOf(relative);
    for (const std::string& part : parts) {
        if (part == "..") return why(base / std::string(relative), "climbs out with \"..\"");
    }
    const int fileFlags = fileFlagsOf(how);
    if (!parts.empty()) {
        if (how.folder) {
            const int fd = openAtOnce(baseFolder, parts, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
            if (fd >= 0) return FileDescriptor(fd);
        } else if (const int fd = openAtOnce(baseFolder, parts, fileFlags, how.mode); fd >= 0) {
            std::filesystem::path file = base;
            for (const std::string& part : parts) file /= part;
            return regularFile(FileDescriptor(fd), file);
        }
    }
    // Where the walk stands, as a path only when it must say so (joining paths costs more than
    // the walk's own calls).
    auto reachedAfter = [&](std::size_t count) {
        std::filesystem::path reached = base;
        for (std::size_t i = 0; i < count; ++i) reached /= parts[i];
        return reached;
    };
    FileDescriptor folder(::fcntl(baseFolder, F_DUPFD_CLOEXEC, 0));
    if (!folder) return why(base, errno);
    if (parts.empty()) {
        if (how.folder) return folder;
        return why(base, "is a folder, not a regular file");
    }
    const std::size_t folders = how.folder ? parts.size() : parts.size() - 1;
    for (std::size_t i = 0; i < folders; ++i) {
        int next = openFolderAt(folder.get(), parts[i]);
        if (next < 0 && errno == ENOENT && how.makeFolders) {
            if (::mkdirat(folder.get(), parts[i].c_str(), how.folderMode) != 0 && errno != EEXIST) {
                const int error = errno;
                return why(reachedAfter(i + 1), error);
            }
            next = openFolderAt(folder.get(), parts[i]);
        }
        if (next < 0) {
            const int error = errno;
            return whyNoFolder(folder.get(), parts[i], reachedAfter(i + 1), error);
        }
        folder.reset(next);
    }
    if (how.folder) return folder;
    int fd;
    do {
        fd = ::openat(folder.get(), parts.back().c_str(), fileFlags, how.mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENXIO) return why(reachedAfter(parts.size()), "is a FIFO, not a regular file");
        return why(reachedAfter(parts.size()), error);
    }
    return regularFile(FileDescriptor(fd), reachedAfter(parts.size()));
}

bool absentBeneath(const std::filesystem::path& base, std::string_view relative) {
    FileDescriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return errno == ENOENT;
    const std::vector<std::string> parts = componentsOf(relative);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "..") return false;
        if (i + 1 == parts.size()) {
            struct stat st {};
            return ::fstatat(folder.get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                   errno == ENOENT;
        }
        const int next = openFolderAt(folder.get(), parts[i]);
        if (next < 0) return errno == ENOENT;
        folder.reset(next);
    }
    return false;
}

std::vector<std::string> folderEntries(int folder) {
    std::vector<std::string> names;
    if (::lseek(folder, 0, SEEK_SET) != 0) return names;
    alignas(8) char buffer[32 * 1024];
    // Read until the call answers 0: a file system may answer fewer entries than the buffer
    // holds before the end (FUSE, network file systems), and a post that stopped early would
    // miss the sockets after them.
    for (;;) {
        const ssize_t got = ::getdents64(folder, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
            at += entry->d_reclen;
        }
    }
    return names;
}

std::optional<std::string> readAtMost(int fd, std::size_t limit) {
    std::string text;
    char chunk[65536];
    while (text.size() < limit) {
        const long n = readSome(fd, chunk, std::min(sizeof chunk, limit - text.size()));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace support
