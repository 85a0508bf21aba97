#include "support/file_system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace support {

namespace {

class SystemFileCalls final : public FileSystemCalls {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        return ::open(path, flags, mode);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return ::write(fd, data, size);
    }
    int fsync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int rename(const char* from, const char* to) override { return ::rename(from, to); }
    int unlink(const char* path) override { return ::unlink(path); }
};

}  // namespace

FileSystemCalls& systemFileCalls() {
    // Stateless: a second copy in another image of the process would behave the same.
    static SystemFileCalls calls;
    return calls;
}

}  // namespace support
