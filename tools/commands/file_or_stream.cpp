/*
 * Lets one operand string stand for a file or for a standard stream. The reader and the writer
 * both compare it with kStandardStream first and otherwise treat it as a path, so a file really
 * called "-" has to be given as "./-". Failures come back as messages for the user, not as
 * exceptions.
 */
#include "tools/commands/file_or_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "support/atomic_write.h"
#include "support/file_descriptor.h"
#include "support/read_file.h"

namespace tools {

std::string shownInput(const std::string& path) {
    return path == kStandardStream ? "the standard input" : "\"" + path + "\"";
}

Result<std::vector<std::uint8_t>> readFileOrStandardInput(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (path == kStandardStream) {
        char block[1 << 16];
        // readSome gives 0 at the end of the input and a negative value on failure. A short read
        // is no special case: only `got` bytes are appended and the loop goes round again.
        for (long got; (got = support::readSome(STDIN_FILENO, block, sizeof block)) != 0;) {
            if (got < 0) return failure("cannot read the standard input");
            bytes.insert(bytes.end(), block, block + got);
        }
        return bytes;
    }
    std::optional<std::string> read =
        support::readWholeFile(path, std::numeric_limits<std::size_t>::max());
    if (!read) return failure("cannot read \"" + path + "\": " + std::strerror(errno));
    bytes.assign(read->begin(), read->end());
    return bytes;
}

Status writeFileOrStandardOutput(const std::string& path, std::string_view bytes) {
    if (path == kStandardStream) {
        if (!support::writeAll(STDOUT_FILENO, bytes))
            return failure(std::string("cannot write the standard output: ") +
                           std::strerror(errno));
        return {};
    }
    support::AtomicWriteOptions options;
    options.mode = 0666;  // as any new file of the user's, narrowed by the umask
    if (support::AtomicWrite written = support::writeFileAtomically(path, bytes, options); !written)
        return failure("cannot write \"" + path + "\": " + written.error().message);
    return {};
}

}  // namespace tools
