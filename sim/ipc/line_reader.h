// Reads lines from a file descriptor without ever holding more than a bounded line: a longer
// line is read to its end and handed over cut short, marked as too long, so its answer can say
// so and the next line starts clean.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sim::ipc {

class LineReader {
  public:
    struct Line {
        std::string text;  // without the line break; cut at the limit when tooLong
        bool tooLong = false;
        bool followed = false;  // more input had already arrived after its line break
    };

    LineReader(int fd, std::size_t limit) : fd_(fd), limit_(limit) {}

    // The next line; none at the end of input. A last line without a line break counts.
    std::optional<Line> next();

  private:
    bool fill();  // false at the end of input or on a read error

    int fd_;
    std::size_t limit_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool ended_ = false;
};

}  // namespace sim::ipc
