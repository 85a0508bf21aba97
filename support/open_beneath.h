// Opening a file of a folder tree that others may have written into (a device root) without
// being led out of it. The path is opened in one openat2 call that follows no link and stays
// beneath the base where the kernel allows it; otherwise, or when that call fails (to make
// what is missing, or to say what is wrong where), every component is opened relative to the
// one before with O_NOFOLLOW. Either way no link is followed on the way, ".." is refused, and
// the file itself must be of the kind asked for (a regular file or a folder): a FIFO is never
// waited on (it is opened non-blocking, then refused), and a device file or socket is refused
// too.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_descriptor.h"
#include "support/result.h"

namespace support {

struct BeneathOpen {
    int flags = 0;             // O_RDONLY, O_RDWR | O_CREAT, O_WRONLY | O_APPEND | O_CREAT...
    mode_t mode = 0600;        // for a file O_CREAT makes
    bool folder = false;       // the path names a folder (opened O_DIRECTORY), not a file
    bool makeFolders = false;  // folders missing on the way are made, mode `folderMode`
    mode_t folderMode = 0755;
};

// The open descriptor of `relative` (components separated by '/', none of them "..") under
// the folder `base`, or a message naming the host path and what is wrong. The descriptor is
// blocking again when it is a regular file.
Result<FileDescriptor> openBeneath(const std::filesystem::path& base, std::string_view relative,
                                   const BeneathOpen& how);

// The same beneath a folder already open (`baseFolder`, named `base` in messages).
Result<FileDescriptor> openBeneathAt(int baseFolder, const std::filesystem::path& base,
                                     std::string_view relative, const BeneathOpen& how);

// Whether `relative` beneath `base` is simply not there yet: some component is absent and
// everything before it is a real folder (no link, no file in a folder's place). An open that
// failed for this reason may make what is missing; any other failure is a refusal.
bool absentBeneath(const std::filesystem::path& base, std::string_view relative);

// The names in an open folder, dot files left out, from its first entry (the caller keeps
// `folder`; its offset is shared with the listing and moves).
std::vector<std::string> folderEntries(int folder);

// Up to `limit` bytes of `fd` from where it stands (the rest, if any, is left unread); none
// when a read fails.
std::optional<std::string> readAtMost(int fd, std::size_t limit);

}  // namespace support
