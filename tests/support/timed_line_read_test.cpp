// Lines read within a time limit: a line that comes in many pieces comes back whole, the bytes
// after it wait in `pending` for the next call, and a silent or ended stream answers none.
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "support/file_descriptor.h"
#include "support/timed_line_read.h"

namespace {

using namespace std::chrono_literals;

struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read.reset(ends[0]);
        write.reset(ends[1]);
    }
    support::FileDescriptor read, write;
};

TEST(TimedLineRead, ALineInManyPiecesComesBackWholeAndTheRestWaits) {
    Pipe pipe;
    // Far longer than one read, written in pieces that split it anywhere.
    const std::string line(300000, 'x');
    std::thread writer([&] {
        const std::string text = line + "\nnext\npartial";
        for (std::size_t at = 0; at < text.size(); at += 7001)
            ASSERT_TRUE(
                support::writeAll(pipe.write.get(), std::string_view(text).substr(at, 7001)));
    });
    std::string pending;
    bool ended = false;
    EXPECT_EQ(support::readLineWithin(pipe.read.get(), pending, 10s, ended), line);
    writer.join();
    EXPECT_EQ(support::readLineWithin(pipe.read.get(), pending, 10s, ended), "next");
    // A line without its end: none when the time passes, and its bytes are kept.
    EXPECT_FALSE(support::readLineWithin(pipe.read.get(), pending, 20ms, ended));
    EXPECT_FALSE(ended);
    EXPECT_EQ(pending, "partial");
    ASSERT_TRUE(support::writeAll(pipe.write.get(), " line\n"));
    EXPECT_EQ(support::readLineWithin(pipe.read.get(), pending, 10s, ended), "partial line");
    pipe.write.reset();
    EXPECT_FALSE(support::readLineWithin(pipe.read.get(), pending, 10s, ended));
    EXPECT_TRUE(ended);
}

}  // namespace
