// A property-list file read with nothing but the system calls and libplist: open, fstat, read,
// close, plist_from_memory. The yardstick of the settings read and of an app's start.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace bench {

// The parsed list, for the caller to plist_free; `bytes` is the buffer, kept between reads.
inline plist_t readPropertyListBare(const std::string& file, std::string& bytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    bytes.resize(static_cast<std::size_t>(info.st_size));
    benchmark::DoNotOptimize(::read(fd, bytes.data(), bytes.size()));
    ::close(fd);
    plist_t list = nullptr;
    ::plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &list);
    return list;
}

}  // namespace bench
