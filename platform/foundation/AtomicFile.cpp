/*
 * Replaces a whole file through POSIX calls, either by building the new content under a hidden
 * temporary name and renaming it, or by rewriting the target itself. Both ways share one write
 * loop and treat a failed close as a failed write. Small owners close the descriptor and unlink
 * the temporary name on each early return.
 */
#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace foundation::detail {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // An explicit close reports what the destructor would have hidden (a delayed write error).
    bool close() {
        // A descriptor that never opened or is already closed counts as success, so the destructor
        // does nothing after an explicit close.
        if (fd_ < 0) return true;
        int fd = fd_;
        // Cleared before the call, so a close that fails is not repeated on a number the system
        // may have handed out again.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes written is a failure too; retrying it could loop forever.
        if (written <= 0) return false;
        // A write may be partial: if 4 of 10 bytes went out, the next pass offers the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Removes the temporary file unless the rename took it.
class TemporaryName {
  public:
    explicit TemporaryName(std::string path) : path_(std::move(path)) {}
    ~TemporaryName() {
        if (!kept_) ::unlink(path_.c_str());
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    char* data() { return path_.data(); }
    const char* c_str() const { return path_.c_str(); }
    void keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

}  // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path folder = target.parent_path();
    // A bare name such as "x.plist" has no parent path and is refused.
    if (folder.empty() || target.filename().empty()) return false;
    // It sits beside the target because a rename cannot cross file systems; mkostemp overwrites
    // the six X's in place.
    TemporaryName temporary((folder / ("." + target.filename().string() + ".XXXXXX")).string());
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        temporary.keep();  // nothing was created
        return false;
    }
    // mkostemp makes the file private to its owner; a preference file is readable by all.
    if (::fchmod(file.get(), 0644) != 0 || !writeAll(file.get(), bytes) ||
        ::fsync(file.get()) != 0 || !file.close()) {
        return false;
    }
    // Reached only after the flush, so the target's name never points at content still unwritten.
    if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
    temporary.keep();
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.get() >= 0 && ::fsync(directory.get()) == 0;
}

bool writeFileInPlace(const std::filesystem::path& target, std::string_view bytes) {
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return file.get() >= 0 && writeAll(file.get(), bytes) && file.close();
}

}  // namespace foundation::detail
