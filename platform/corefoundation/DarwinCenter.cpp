// The Darwin centre's two halves: the delivery thread and the post.
//
// Both are counted in system calls, since a round trip between two processes is mostly that:
// a post lists the name's folder with one getdents64 on a folder kept open, and sends to every
// socket in it with one sendmmsg; a delivery is one poll and one recvmmsg.
#include "platform/corefoundation/DarwinCenter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/corefoundation/NotifyFolder.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSString.h"

namespace corefoundation::detail {

namespace {

// A datagram is the bare name. Names longer than this cannot be observed (see addObserver).
constexpr std::size_t kLongestName = 4096;
constexpr unsigned kBatch = 16;  // datagrams taken from a socket per recvmmsg

// One observation: a bound socket and what to run for each datagram it receives. Never freed
// and never changed after it is published, so the delivery thread reads it without a lock.
struct Observation {
    std::string name;
    objc::Ref<foundation::NSString> nameObject;  // what the callback is given
    CFNotificationCenterRef center;
    const void* observer;
    CFNotificationCallback callback;
    int socket;
};

// The socket every post of the process sends from: unbound, made once, never closed.
int senderSocket() {
    static const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return sender;
}

std::string nextSocketFileName() {
    static std::atomic<unsigned> counter{0};
    return std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

// Receive buffers of the delivery thread, one per datagram of a batch.
struct ReceiveBatch {
    std::vector<char> bytes = std::vector<char>(kBatch * kLongestName);
    iovec parts[kBatch];
    mmsghdr messages[kBatch];

    ReceiveBatch() {
        for (unsigned i = 0; i < kBatch; ++i) {
            parts[i] = iovec{bytes.data() + i * kLongestName, kLongestName};
        }
    }
    void reset() {
        for (unsigned i = 0; i < kBatch; ++i) {
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
    }
    bool carries(unsigned i, const std::string& name) const {
        const msghdr& header = messages[i].msg_hdr;
        return !(header.msg_flags & MSG_TRUNC) && messages[i].msg_len == name.size() &&
               std::memcmp(parts[i].iov_base, name.data(), name.size()) == 0;
    }
};

// Folders that posts of this process have opened, by device root and name, kept open so that
// a post neither builds the host path nor walks it each time. A folder removed since lists
// nothing; a post that finds its folder empty therefore opens the path once more (see post).
class PostFolders {
  public:
    struct Folder {
        std::string path;
        int fd = -1;
    };
    // The folder of the name under the current root, opened when it is not yet. Call with the
    // lock held; fd is -1 when there is no folder at the path.
    Folder& folder(std::string_view name) {
        std::string key = device::root().native();
        key += '\n';
        key += name;
        auto [found, added] = open_.try_emplace(std::move(key));
        if (added) found->second.path = notifyFolderFor(name).string();
        if (found->second.fd < 0) reopen(found->second);
        return found->second;
    }
    static void reopen(Folder& folder) {
        if (folder.fd >= 0) ::close(folder.fd);
        folder.fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    std::mutex& mutex() { return mutex_; }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, Folder> open_;  // guarded by mutex_
};

// The names of the folder's entries, dot files left out. The folder's offset is shared, so
// callers hold the PostFolders lock.
std::vector<std::string> listFolder(int folder) {
    std::vector<std::string> names;
    if (::lseek(folder, 0, SEEK_SET) != 0) return names;
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        ssize_t got = ::getdents64(folder, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            auto* entry = reinterpret_cast<dirent64*>(buffer + at);
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
            at += entry->d_reclen;
        }
        // The kernel fills the buffer as far as the entries go: a read with room for several
        // more entries was the last one, and the call that would answer 0 is saved.
        if (static_cast<std::size_t>(got) + 4 * sizeof(dirent64) < sizeof buffer) break;
    }
    return names;
}

}  // namespace

struct DarwinCenter::State {
    std::mutex mutex;
    std::vector<std::unique_ptr<Observation>> observations;  // guarded by mutex
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);     // tells the thread to look again
    std::once_flag threadStarted;
    PostFolders postFolders;

    std::vector<const Observation*> snapshot() {
        std::lock_guard lock(mutex);
        std::vector<const Observation*> all;
        for (const auto& observation : observations) all.push_back(observation.get());
        return all;
    }

    // Runs the callback once for each datagram waiting on the socket that carries its name.
    static void drain(const Observation& observation, ReceiveBatch& batch) {
        for (;;) {
            batch.reset();
            int got = ::recvmmsg(observation.socket, batch.messages, kBatch, MSG_DONTWAIT, nullptr);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;  // EAGAIN: nothing more waits
            for (int i = 0; i < got; ++i) {
                if (!batch.carries(static_cast<unsigned>(i), observation.name)) continue;
                observation.callback(observation.center, const_cast<void*>(observation.observer),
                                     observation.nameObject.get(), nullptr, nullptr);
            }
            if (static_cast<unsigned>(got) < kBatch) return;  // poll says when more arrive
        }
    }

    [[noreturn]] void deliver() {
        auto batch = std::make_unique<ReceiveBatch>();
        std::vector<const Observation*> watched = snapshot();
        std::vector<pollfd> fds;
        for (;;) {
            fds.assign(1, pollfd{wake, POLLIN, 0});
            for (const Observation* observation : watched) {
                fds.push_back(pollfd{observation->socket, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents & POLLIN) drain(*watched[i - 1], *batch);
            }
            if (fds[0].revents & POLLIN) {
                eventfd_t ignored;
                ::eventfd_read(wake, &ignored);
                watched = snapshot();
            }
        }
    }
};

DarwinCenter::DarwinCenter() : state_(*new State) {}

DarwinCenter& DarwinCenter::shared() {
    static auto* center = new DarwinCenter;  // never destroyed: its thread runs until exit
    return *center;
}

void DarwinCenter::addObserver(CFNotificationCenterRef center, const void* observer,
                               CFNotificationCallback callback, std::string_view name) {
    if (!callback || state_.wake < 0 || name.size() > kLongestName) return;
    auto folder = OpenFolder::open(notifyFolderFor(name), true);
    if (!folder) return;
    int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return;
    std::string file = nextSocketFileName();
    ::unlinkat(folder->fd(), file.c_str(), 0);  // left by an ended process that had our pid
    sockaddr_un address = folder->addressOf(file);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), addressLength(address)) != 0) {
        ::close(socket);
        return;
    }
    auto observation = std::make_unique<Observation>(Observation{
        std::string(name), foundation::NSString::string(name), center, observer, callback, socket});
    {
        std::lock_guard lock(state_.mutex);
        state_.observations.push_back(std::move(observation));
    }
    std::call_once(state_.threadStarted,
                   [this] { std::thread([this] { state_.deliver(); }).detach(); });
    ::eventfd_write(state_.wake, 1);
}

void DarwinCenter::post(std::string_view name) {
    int sender = senderSocket();
    if (sender < 0 || name.size() > kLongestName) return;
    std::lock_guard lock(state_.postFolders.mutex());
    PostFolders::Folder& open = state_.postFolders.folder(name);
    if (open.fd < 0) return;  // nobody has ever observed the name
    std::vector<std::string> sockets = listFolder(open.fd);
    if (sockets.empty()) {  // perhaps the folder was removed and made again since it was opened
        PostFolders::reopen(open);
        if (open.fd < 0) return;
        sockets = listFolder(open.fd);
        if (sockets.empty()) return;
    }
    const int folder = open.fd;

    std::vector<sockaddr_un> addresses(sockets.size());
    std::vector<mmsghdr> messages(sockets.size());
    iovec payload{const_cast<char*>(name.data()), name.size()};
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        addresses[i] = OpenFolder::addressIn(folder, sockets[i]);
        messages[i].msg_hdr.msg_name = &addresses[i];
        messages[i].msg_hdr.msg_namelen = addressLength(addresses[i]);
        messages[i].msg_hdr.msg_iov = &payload;
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    // sendmmsg stops at the first socket that fails and answers how many went out; the next
    // call starts with the failing one and answers its error.
    for (std::size_t next = 0; next < messages.size();) {
        int sent =
            ::sendmmsg(sender, messages.data() + next,
                       static_cast<unsigned>(messages.size() - next), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            next += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (errno == ECONNREFUSED) ::unlinkat(folder, sockets[next].c_str(), 0);  // its owner ended
        ++next;  // EAGAIN: its queue is full, its owner has this name still to deliver
    }
}

}  // namespace corefoundation::detail
