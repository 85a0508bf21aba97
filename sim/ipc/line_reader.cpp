/*
 * Reads chunks into buffer_, where start_ marks the first byte not yet handed out. next() cuts
 * lines from there and calls fill() only when no line break is left, so one read may serve several
 * lines. A read error ends the input just as end of file does.
 */
#include "sim/ipc/line_reader.h"

#include <unistd.h>

#include <cerrno>

namespace sim::ipc {

bool LineReader::fill() {
    if (ended_) return false;
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

std::optional<LineReader::Line> LineReader::next() {
    Line line;
    for (;;) {
        std::size_t end = buffer_.find('\n', start_);
        std::size_t available = (end == std::string::npos ? buffer_.size() : end) - start_;
        if (!line.tooLong) {
            std::size_t room =
                limit_ + 1 - line.text.size();  // one past the limit marks it too long
            // With a limit of 4, "abcdef" has room for 5 bytes: "abcde" is copied, found too long
            // and cut to "abcd". The line "abcd" itself passes whole.
            line.text.append(buffer_, start_, std::min(available, room));
            if (line.text.size() > limit_) {
                line.text.resize(limit_);
                line.tooLong = true;
            }
        }
        if (end != std::string::npos) {
            start_ = end + 1;
            line.followed = start_ < buffer_.size();
            return line;
        }
        start_ = buffer_.size();
        if (!fill()) {
            // An empty line with a line break has already returned above, so empty text here means
            // the input is over.
            if (line.text.empty() && !line.tooLong) return std::nullopt;
            return line;
        }
    }
}

}  // namespace sim::ipc
