// The atomic whole-file write: a reader in any process sees the old file or the new one,
// never a part, and a failure at any step leaves the old file and no temporary file behind.
//
// The new bytes go to a temporary file of a unique name in the target's folder, created
// exclusively (O_CREAT|O_EXCL|O_NOFOLLOW: a link or file planted at a temporary name is never
// followed or reused), written, flushed, and renamed over the target; then the folder is
// flushed, so the rename survives a power loss too.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/file_system_calls.h"
#include "support/result.h"

namespace support {

struct AtomicWriteOptions {
    mode_t mode = 0644;  // permissions of the new file, before the process's umask
    // fsync of the file before the rename and of the folder after it. Off only for files whose
    // content means nothing after a restart (run-time records), where it would be a cost
    // without a use.
    bool flush = true;
};

// Where an atomic write stopped, and a message fit for a user: "<what failed>: <why>".
struct WriteFailure {
    enum class Step { Target, CreateTemporary, Write, Flush, Close, Rename, FlushFolder };
    Step step;
    int error;  // the errno of the failed call
    std::string message;
};

// Done, or where an atomic write stopped.
using AtomicWrite = Result<void, WriteFailure>;

// Writes `bytes` as the whole content of `target`; on a failure, where it stopped. The
// target is then untouched, except after a failed flush of the folder, when the rename
// already happened (the file holds the new bytes, but may not after a power loss).
// A target that exists and is not a regular file (a directory, FIFO, socket or device, also
// through a link) is refused: replacing it would destroy something that is not a file.
AtomicWrite writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                const AtomicWriteOptions& options = {},
                                FileSystemCalls& calls = systemFileCalls());

}  // namespace support
