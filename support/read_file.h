// Reading a small file whole without exceptions. The standard streams' file buffer throws
// from its read when read(2) fails, whatever the stream's exception mask, and a file under
// /proc/<pid> fails just so (ESRCH) when its process ends between open and read: a reader that
// looks at other processes must see that as "gone", never as an exception.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace support {

// The whole content of the file at `path`, up to `limit` bytes; none when it cannot be opened
// or a read fails (errno set).
std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit = 1 << 20);

}  // namespace support
