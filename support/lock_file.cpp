/*
 * Judges an open lock file through its descriptor, owner first, so another file put at the path
 * meanwhile changes nothing.
 */
#include "support/lock_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

Status claimLockFile(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure(path.string() + ": " + std::strerror(errno));
    if (st.st_uid != ::geteuid())
        return failure(path.string() + " is owned by uid " + std::to_string(st.st_uid) +
                       ", not by this user (uid " + std::to_string(::geteuid()) +
                       "); refusing a lock another user can hold");
    // The mask keeps the setuid, setgid and sticky bits, so 04600 is narrowed as 0644 is; exactly
    // 0600 skips fchmod.
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
        return failure(path.string() + ": cannot narrow its mode to 0600: " + std::strerror(errno));
    return {};
}

}  // namespace support
