// The owner of one open file descriptor, and whole reads and writes on a descriptor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// Closes the descriptor it holds when destroyed; moves, never copies. -1 holds nothing.
class FileDescriptor {
  public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the held descriptor (if any) and holds `fd` instead.
    void reset(int fd = -1) noexcept;
    // Closes now and says whether close succeeded: a delayed write error shows only here,
    // which the destructor would have to hide. Holding nothing counts as success.
    bool close() noexcept;

  private:
    int fd_ = -1;
};

// Writes all of `bytes`, retrying short writes and EINTR. False (errno set) on failure.
bool writeAll(int fd, std::string_view bytes);

// Reads up to `size` bytes, retrying EINTR: the count read, 0 at the end, -1 (errno set) on
// failure.
long readSome(int fd, char* buffer, std::size_t size);

}  // namespace support
