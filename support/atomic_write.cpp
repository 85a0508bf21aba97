#include "support/atomic_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace support {

namespace {

using Step = WriteFailure::Step;

WriteFailure stoppedAt(Step step, int error, std::string what) {
    return WriteFailure{step, error, what + ": " + std::strerror(error)};
}

// A descriptor closed through the seam, so a test sees (and may fail) every close.
class SeamDescriptor {
  public:
    SeamDescriptor(FileSystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
    ~SeamDescriptor() { close(); }
    SeamDescriptor(const SeamDescriptor&) = delete;
    SeamDescriptor& operator=(const SeamDescriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        if (fd_ < 0) return true;
        int fd = fd_;
        fd_ = -1;
        return calls_.close(fd) == 0;
    }

  private:
    FileSystemCalls& calls_;
    int fd_;
};

// Unlinks the temporary file unless the rename took it.
class TemporaryFile {
  public:
    TemporaryFile(FileSystemCalls& calls, std::string path)
        : calls_(calls), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) calls_.unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const char* c_str() const { return path_.c_str(); }
    void renamed() { path_.clear(); }

  private:
    FileSystemCalls& calls_;
    std::string path_;
};

// A name no one can guess beforehand, fresh from the kernel for every name: a generator kept
// in memory would be copied by fork, and every child would then walk the same names, meeting
// the files that killed siblings left behind. Exclusive creation makes a guessed name harmless.
std::string randomSuffix() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No entropy yet (early boot): still different in every process and at every call.
        static std::atomic<std::uint64_t> counter{0};
        bits = static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (std::uint64_t{static_cast<unsigned>(::getpid())} << 40) ^
               (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u);
    }
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 12; ++i, bits /= 36) suffix += kDigits[bits % 36];
    return suffix;
}

// The hidden temporary name: ".<target name>.<random>.tmp", kept within a file name's limit.
std::string temporaryName(const std::string& targetName) {
    constexpr std::size_t kKeptOfTarget = 200;  // NAME_MAX is 255
    return "." + targetName.substr(0, kKeptOfTarget) + "." + randomSuffix() + ".tmp";
}

AtomicWrite checkTarget(const std::filesystem::path& target) {
    if (target.filename().empty())
        return WriteFailure{Step::Target, EISDIR, "the path names a folder, not a regular file"};
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return {};  // new, or a dangling link
    if (S_ISREG(info.st_mode)) return {};
    const char* kind = S_ISDIR(info.st_mode)                            ? "a folder"
                       : S_ISFIFO(info.st_mode)                         ? "a FIFO"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                        : "not a regular file";
    const int error = S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
    return WriteFailure{Step::Target, error,
                        std::string("it exists and is ") + kind + ", not a regular file"};
}

bool writeAllThrough(FileSystemCalls& calls, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = calls.write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

AtomicWrite writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                const AtomicWriteOptions& options, FileSystemCalls& calls) {
    if (AtomicWrite checked = checkTarget(target); !checked) return checked;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string name = target.filename().string();

    constexpr int kAttempts = 64;
    std::string temporaryPath;
    int fd = -1;
    for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
        temporaryPath = (folder / temporaryName(name)).string();
        fd = calls.open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        options.mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        return stoppedAt(Step::CreateTemporary, errno, "cannot create a temporary file beside it");
    TemporaryFile temporary(calls, temporaryPath);
    SeamDescriptor file(calls, fd);

    if (!writeAllThrough(calls, file.get(), bytes))
        return stoppedAt(Step::Write, errno, "cannot write the temporary file");
    if (options.flush && calls.fsync(file.get()) != 0)
        return stoppedAt(Step::Flush, errno, "cannot flush the temporary file");
    // close reports what a delayed write (NFS, a full quota) kept back.
    if (!file.close()) return stoppedAt(Step::Close, errno, "cannot close the temporary file");
    if (calls.rename(temporary.c_str(), target.c_str()) != 0)
        return stoppedAt(Step::Rename, errno, "cannot rename the temporary file over it");
    temporary.renamed();

    if (!options.flush) return {};
    SeamDescriptor directory(calls,
                             calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (directory.get() < 0 || calls.fsync(directory.get()) != 0)
        return stoppedAt(Step::FlushFolder, errno, "cannot flush its folder");
    return {};
}

}  // namespace support
