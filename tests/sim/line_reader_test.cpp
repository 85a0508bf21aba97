/*
 * Feeds LineReader through a real pipe and checks the lines it gives back. linesOf writes the
 * chunks from a second thread while the calling thread reads to the end of the input, and returns
 * each line's text with its tooLong mark. The single test compares those pairs for input broken at
 * awkward places, for empty input and for lines around the limit.
 */
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ipc/line_reader.h"

namespace {

using sim::ipc::LineReader;

// The lines a reader with `limit` gives for input written in the given chunks.
std::vector<std::pair<std::string, bool>> linesOf(const std::vector<std::string>& chunks,
                                                  std::size_t limit) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // The 100000-byte chunk is more than a Linux pipe holds by default (64 KiB): written on the
    // reading thread before any read, it would block for ever. Closing the write end gives the
    // reader its end of input.
    std::thread writer([&] {
        for (const std::string& chunk : chunks) {
            EXPECT_EQ(::write(fds[1], chunk.data(), chunk.size()),
                      static_cast<ssize_t>(chunk.size()));
        }
        ::close(fds[1]);
    });
    LineReader reader(fds[0], limit);
    std::vector<std::pair<std::string, bool>> lines;
    while (auto line = reader.next()) lines.emplace_back(line->text, line->tooLong);
    writer.join();
    ::close(fds[0]);
    return lines;
}

TEST(LineReader, SplitsLinesWhateverTheChunksAndBoundsLongOnes) {
    using Lines = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(linesOf({"new A\nquit\n"}, 100), (Lines{{"new A", false}, {"quit", false}}));
    EXPECT_EQ(linesOf({"ne", "w A\nqu", "it"}, 100), (Lines{{"new A", false}, {"quit", false}}))
        << "a last line without a break counts";
    EXPECT_EQ(linesOf({"\n\n"}, 100), (Lines{{"", false}, {"", false}}));
    EXPECT_EQ(linesOf({}, 100), Lines{});
    // With a limit of 6, "123456" just fits. "1234567" and "89" join to one line of nine
    // characters, of which the first six are kept.
    EXPECT_EQ(linesOf({"12345\n123456\n", "1234567", "89\nok\n"}, 6),
              (Lines{{"12345", false}, {"123456", false}, {"123456", true}, {"ok", false}}))
        << "a line past the limit is cut, marked, and the next one starts clean";
    EXPECT_EQ(linesOf({std::string(100000, 'x'), "\nquit\n"}, 64),
              (Lines{{std::string(64, 'x'), true}, {"quit", false}}));
}

}  // namespace
