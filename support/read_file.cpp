/*
 * Collects a file chunk by chunk until its end or the limit; a failed read discards what was
 * gathered.
 */
#include "support/read_file.h"

#include <fcntl.h>

#include <algorithm>

#include "support/file_descriptor.h"

namespace support {

std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return std::nullopt;
    std::string content;
    char chunk[4096];
    while (content.size() < limit) {
        // With limit 5000 and a full first chunk of 4096, the second read asks for only 904 bytes.
        const std::size_t want = std::min(sizeof chunk, limit - content.size());
        const long got = readSome(fd.get(), chunk, want);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        content.append(chunk, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace support
