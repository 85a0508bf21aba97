#include "platform/corefoundation/Observation.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/corefoundation/NotifyFolder.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSLog.h"
#include "support/open_beneath.h"
#include "support/socket_folder.h"

namespace corefoundation::detail {

namespace {

// The process's id, asked of the kernel once (every observation's file name starts with it)
// and asked again in the child of a fork, which must never take its parent's names: a bind
// that finds its name taken removes what stands there.
class OwnProcessId {
  public:
    OwnProcessId() {
        ::pthread_atfork(nullptr, nullptr, [] { known().store(0); });
    }
    pid_t get() const {
        pid_t pid = known().load(std::memory_order_relaxed);
        if (pid == 0) {
            pid = ::getpid();
            known().store(pid, std::memory_order_relaxed);
        }
        return pid;
    }

  private:
    static std::atomic<pid_t>& known() {
        static std::atomic<pid_t> pid{0};
        return pid;
    }
};

std::string nextSocketFileName() {
    static const OwnProcessId ownId;
    static std::atomic<unsigned> counter{0};
    return std::to_string(ownId.get()) + "-" +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

std::string errorText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

Observation::Observation(std::string name, CFNotificationCenterRef center, const void* observer,
                         CFNotificationCallback callback)
    : name_(std::move(name)),
      nameObject_(foundation::NSString::string(name_)),
      center_(center),
      observer_(observer),
      callback_(callback),
      root_(device::rootText()),
      beneathRoot_(notifyFolderBeneathRoot(name_)) {
    // The host folder is the same path beneath that root, joined as text: its name made once,
    // from the root read once (a root set meanwhile must not name another device's folder).
    folder_ = root_;
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
    folder_ += beneathRoot_;
}

Observation::~Observation() {
    closeSocket();
}

void Observation::deliver() const {
    if (stopped_.load(std::memory_order_relaxed)) return;
    callback_(center_, const_cast<void*>(observer_), nameObject_.get(), nullptr, nullptr);
}

std::optional<std::string> Observation::bindFirst() {
    std::optional<std::string> problem = bind(true);
    if (problem) {
        foundation::logLine("notify: cannot observe " + name_ + ": " + *problem +
                            "; observing it as soon as that can be done");
        lossReported_ = true;
    }
    return problem;
}

bool Observation::keep() {
    if (socket_ && inPlace()) return true;
    const bool lostNow = socket_.valid();  // bound before, removed since
    closeSocket();
    std::optional<std::string> problem = bind(false);
    if (!problem) {
        if (lossReported_) {
            foundation::logLine("notify: observing " + name_ + " again");
        } else if (lostNow) {
            foundation::logLine("notify: the socket observing " + name_ +
                                " was removed; observing it again");
        }
        lossReported_ = false;
        return true;
    }
    if (!lossReported_) {
        foundation::logLine("notify: cannot observe " + name_ + " any longer: " + *problem +
                            "; observing it again as soon as that can be done");
        lossReported_ = true;
    }
    return false;
}

std::optional<std::string> Observation::bind(bool makeWholePath) {
    support::Result<support::SocketFolder> folder = openFolder(makeWholePath);
    if (!folder) return "cannot open the folder: " + folder.error().message;
    support::FileDescriptor made(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!made) return "cannot make a socket: " + errorText(errno);
    std::string file = nextSocketFileName();
    sockaddr_un address = folder->addressOf(file);
    const auto bindTo = [&] {
        return ::bind(made.get(), reinterpret_cast<const sockaddr*>(&address),
                      support::socketAddressLength(address)) == 0;
    };
    // A socket of that name is left by an ended process that had our pid: it goes, and the
    // bind is made again.
    bool bound = bindTo();
    if (!bound && errno == EADDRINUSE && ::unlinkat(folder->fd(), file.c_str(), 0) == 0)
        bound = bindTo();
    struct stat boundFile;
    if (!bound || ::fstatat(folder->fd(), file.c_str(), &boundFile, AT_SYMLINK_NOFOLLOW) != 0) {
        return "cannot bind a socket in " + folder_ + ": " + errorText(errno);
    }
    socket_ = std::move(made);
    file_ = std::move(file);
    filePath_ = folder_ + "/" + file_;
    fileDevice_ = boundFile.st_dev;
    fileInode_ = boundFile.st_ino;
    return std::nullopt;
}

support::Result<support::SocketFolder> Observation::openFolder(bool makeWholePath) const {
    // The folder nearly always exists already (every app observes the same name), so it is
    // opened first and made only when it is not there: an app's start pays no making.
    support::Result<support::SocketFolder> opened =
        support::SocketFolder::open(root_, beneathRoot_);
    if (opened || !support::absentBeneath(root_, beneathRoot_)) return opened;
    if (makeWholePath) {
        std::error_code ignored;  // a root that cannot be made shows in the open that follows
        std::filesystem::create_directories(root_, ignored);
        return support::SocketFolder::openOrMake(root_, beneathRoot_, 0777);
    }
    const std::string_view beneathRun = runFolderBeneathRoot();
    const std::filesystem::path run = std::filesystem::path(root_) / beneathRun;
    auto runFolder = support::openBeneath(root_, beneathRun, {.folder = true});
    if (!runFolder) {
        if (support::absentBeneath(root_, beneathRun))
            return support::failure("the run folder " + run.string() + " is gone");
        return std::move(runFolder).error();
    }
    return support::SocketFolder::openOrMakeAt(runFolder->get(), run, notifyFolderBeneathRun(name_),
                                               0777);
}

bool Observation::inPlace() const {
    struct stat now;
    return ::lstat(filePath_.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) &&
           now.st_dev == fileDevice_ && now.st_ino == fileInode_;
}

void Observation::close() {
    if (socket_ && inPlace()) ::unlink(filePath_.c_str());
    closeSocket();
}

void Observation::closeSocket() {
    socket_.reset();
}

}  // namespace corefoundation::detail
