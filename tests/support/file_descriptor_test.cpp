/*
 * Checks who closes a descriptor and when: a FileDescriptor passes ownership on by move, gives it
 * up by release, and closes it on reset, close or destruction. The ownership tests ask the kernel
 * through isOpen as well as the object. The last test sends bytes through a pipe with writeAll and
 * readSome.
 */
#include "support/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace {

// F_GETFD fails on a number that is not open. Numbers are reused, so ask before another open can
// take the same one.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

struct Pipe {
    support::FileDescriptor read, write;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) read.reset(fds[0]), write.reset(fds[1]);
    }
};

TEST(FileDescriptor, ClosesWhatItOwnsExactlyOnceWhateverHappensToIt) {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        support::FileDescriptor first(fd);
        support::FileDescriptor moved(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(moved.get(), fd);
        support::FileDescriptor assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.get(), fd);
        EXPECT_TRUE(isOpen(fd));
    }
    EXPECT_FALSE(isOpen(fd)) << "closed when its last owner went";

    int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    support::FileDescriptor owner(other);
    // Opened while `other` is still open, so the two numbers differ and the check after the reset
    // is not misled by reuse.
    int replacement = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    owner.reset(replacement);
    EXPECT_FALSE(isOpen(other)) << "reset closes the earlier descriptor";
    EXPECT_TRUE(isOpen(replacement));
    int released = owner.release();
    EXPECT_FALSE(owner.valid());
    EXPECT_TRUE(isOpen(released)) << "release gives it up without closing";
    ::close(released);
}

TEST(FileDescriptor, AnExplicitCloseReportsItsResult) {
    support::FileDescriptor none;
    EXPECT_TRUE(none.close()) << "holding nothing";
    support::FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    int number = fd.get();
    EXPECT_TRUE(fd.close());
    EXPECT_FALSE(fd.valid());
    EXPECT_FALSE(isOpen(number));
    support::FileDescriptor bad(1 << 20);  // no such descriptor
    EXPECT_FALSE(bad.close());
    EXPECT_EQ(errno, EBADF);
}

TEST(FileDescriptor, WholeWritesAndReadsCarryEveryByte) {
    Pipe pipe;
    ASSERT_TRUE(pipe.read.valid());
    // The explicit length 10 keeps the zero byte and what follows it. All 3010 bytes fit in the
    // pipe, so writing them before any read does not block.
    const std::string bytes = std::string("zero\0bytes", 10) + std::string(3000, 'x');
    ASSERT_TRUE(support::writeAll(pipe.write.get(), bytes));
    // Without this, the loop below would wait for more bytes instead of seeing the end of the
    // stream.
    pipe.write.close();
    std::string got;
    char block[7];  // smaller than the text: several reads
    for (long n; (n = support::readSome(pipe.read.get(), block, sizeof block)) > 0;) {
        got.append(block, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(support::writeAll(pipe.write.get(), "x")) << "a closed descriptor";
}

}  // namespace
