// The system calls of a file write, behind an interface: the seam through which a test counts
// them, checks their order or makes one of them fail. Code that writes takes a
// `FileSystemCalls&` and passes it on; `systemFileCalls()` goes straight to the kernel. No
// global switch: a test hands its own calls to the one write it tests, so nothing else in the
// process is affected.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace support {

class FileSystemCalls {
  public:
    virtual ~FileSystemCalls() = default;
    // Each as its POSIX namesake: -1 with errno set on failure.
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
};

// The kernel's own calls.
FileSystemCalls& systemFileCalls();

}  // namespace support
