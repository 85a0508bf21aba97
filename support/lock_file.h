// A lock file of a device root is the device user's alone: flock works on a descriptor opened
// for reading only, so anyone who can open the file can hold its lock and keep this user's
// commands waiting for ever. A lock file is therefore made 0600, one with a wider mode is
// narrowed to 0600 when opened, and one another user owns is refused, never waited on.
#pragma once

#include <filesystem>

#include "support/result.h"

namespace support {

// For a lock file just opened at `path` (named in the message): success when it is this
// user's and now 0600; the reason when another user owns it or its mode cannot be narrowed.
Status claimLockFile(int fd, const std::filesystem::path& path);

}  // namespace support
