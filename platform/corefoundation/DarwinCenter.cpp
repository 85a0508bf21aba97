// The Darwin centre's two halves: the delivery thread and the post.
//
// Both are counted in system calls, since a round trip between two processes is mostly that:
// a post lists the name's folder with one getdents64 on a folder kept open, and sends to every
// socket in it with one sendmmsg; a delivery is one epoll_wait and one recvmmsg.
#include "platform/corefoundation/DarwinCenter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/corefoundation/NotifyFolder.h"
#include "platform/corefoundation/Observation.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSString.h"
#include "support/open_beneath.h"
#include "support/socket_folder.h"

namespace corefoundation::detail {

namespace {

constexpr std::size_t kLongestName = DarwinCenter::kLongestName;
constexpr unsigned kBatch = 16;  // datagrams taken from a socket per recvmmsg

// After a change in a watched folder, the delivery thread looks at its observations this much
// later, so that a removal in progress (rm -r of the run folder) is over before it binds anew.
constexpr auto kSettleAfterChange = std::chrono::milliseconds(100);
// How often observations without a socket try again, and every observation is looked at when
// folders cannot be watched (no descriptor for inotify): a second, unless kRetryVariable sets
// it (read once per process).
std::chrono::milliseconds retryInterval() {
    static const std::chrono::milliseconds interval =
        DarwinCenter::retryIntervalFrom(std::getenv(DarwinCenter::kRetryVariable));
    return interval;
}

// The socket every post of the process sends from: unbound, made on first use, never closed.
// Made again on a later post when it could not be made (too few descriptors at the time).
// Call with the PostFolders lock held.
int senderSocket() {
    static int sender = -1;
    if (sender < 0) sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return sender;
}

// Tells the delivery thread when something changes in the folders of its observations: an
// inotify descriptor with one watch per folder (a folder made again is watched anew), or none
// when no descriptor could be had, in which case the thread looks at intervals.
class FolderWatch {
  public:
    FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    int fd() const { return fd_.get(); }
    // Watching a folder twice is harmless: the second watch is the first one. False when the
    // folder is not watched (no inotify, or the folder is gone already).
    bool watch(const std::string& folder) {
        return fd_ && ::inotify_add_watch(fd_.get(), folder.c_str(),
                                          IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF |
                                              IN_MOVE_SELF | IN_DONT_FOLLOW) >= 0;
    }
    // Reads every waiting event; which folder changed does not matter, all are looked at.
    void drain() {
        alignas(inotify_event) char buffer[4096];
        while (::read(fd_.get(), buffer, sizeof buffer) > 0) {
        }
    }

  private:
    support::FileDescriptor fd_;
};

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
        std::string root;         // the device root the folder lies beneath
        std::string beneathRoot;  // its path beneath that root
        support::FileDescriptor fd;
    };
    // The folder of the name under the current root, opened when it is not yet. Call with the
    // lock held; fd is -1 when there is no folder at the path.
    Folder& folder(std::string_view name) {
        const std::string root = device::rootText();
        std::string key = root;
        key += '\n';
        key += name;
        auto [found, added] = open_.try_emplace(std::move(key));
        if (added) {
            found->second.root = root;
            found->second.beneathRoot = notifyFolderBeneathRoot(name);
        }
        if (!found->second.fd) reopen(found->second);
        return found->second;
    }
    // By the walk beneath the root: a link or a file planted at the folder's place (or on the
    // way to it) is no folder of the device's, and a post sends nothing through it.
    static void reopen(Folder& folder) {
        auto opened = support::openBeneath(folder.root, folder.beneathRoot, {.folder = true});
        folder.fd = opened ? std::move(opened).value() : support::FileDescriptor();
    }
    std::mutex& mutex() { return mutex_; }
    // Closes every folder kept open. Call with the lock held.
    void closeAll() { open_.clear(); }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, Folder> open_;  // guarded by mutex_
};

}  // namespace

struct DarwinCenter::State {
    std::mutex mutex;
    std::vector<std::unique_ptr<Observation>> observations;  // guarded by mutex
    // Observations a caller has removed, handed to the delivery thread: it alone closes them,
    // since it may be draining one at that moment. Guarded by mutex, as are the two counts.
    std::vector<std::unique_ptr<Observation>> removed;
    std::uint64_t removals = 0, removalsClosed = 0;
    std::condition_variable closed;  // removalsClosed grew
    bool delivering = false;         // the delivery thread runs; guarded by mutex
    std::thread::id deliveryThread;  // set once under mutex, before delivering
    // The delivery thread waits on this for every observation's socket, the folder watch and
    // the wake-up descriptor. Made by the thread when it starts (or later, while descriptors
    // are short), never closed. An adding thread registers its own observation's socket here,
    // so adding one neither wakes the thread nor costs more however many the process holds.
    std::atomic<int> events{-1};
    FolderWatch folders;  // inotify calls may come from any thread
    // Tells the thread that an observation it has not looked at needs it: one that could not
    // be bound or watched when it was added, or any added before the thread could wait.
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool threadStarted = false;  // guarded by mutex
    // Set in the child of a fork until the child's first call leaves its parent's delivery.
    std::atomic<bool> forked{false};
    std::atomic<std::uint64_t> looks{0};  // how often the thread has looked at every observation
    PostFolders postFolders;

    std::vector<Observation*> snapshot() {
        std::lock_guard lock(mutex);
        std::vector<Observation*> all;
        for (const auto& observation : observations) all.push_back(observation.get());
        return all;
    }

    // Registers the observation's socket with the thread's wait; a socket registered before
    // stays as it is. True when the socket is in the wait now; false while there is no wait or
    // no socket, or the kernel refused (no memory, or the user's limit of watches reached), in
    // which case the thread's next looks try again. Call from the thread that owns the
    // observation at the time.
    bool waitOn(Observation& observation) {
        const int waitFd = events.load(std::memory_order_acquire);
        if (waitFd < 0 || observation.socket() < 0) return false;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = &observation;
        return ::epoll_ctl(waitFd, EPOLL_CTL_ADD, observation.socket(), &event) == 0 ||
               errno == EEXIST;
    }

    struct Added {
        bool needsLook;    // the delivery thread must look at it (see wake)
        bool startThread;  // it is the process's first: the caller starts the thread
        std::optional<std::string> problem;  // why the name is not observed yet
    };

    // Binds the observation's first socket on the adding thread and publishes it.
    Added add(std::unique_ptr<Observation> observation) {
        // The folder is watched before the socket is bound, so a removal just after the bind
        // is heard. It nearly always exists already; when the bind made it, it is watched now
        // and the socket looked at once more.
        bool watched = folders.watch(observation->folder());
        std::optional<std::string> problem = observation->bindFirst();
        bool bound = !problem;
        if (bound && !watched) {
            watched = folders.watch(observation->folder());
            bound = observation->keep();
        }
        std::lock_guard lock(mutex);
        // Registered before the thread can see it in a snapshot: until then this thread owns it.
        const bool waiting = waitOn(*observation);
        const bool needsLook = !bound || !watched || !waiting;
        observations.push_back(std::move(observation));
        const bool startThread = !threadStarted;
        threadStarted = true;
        return {needsLook, startThread, std::move(problem)};
    }

    // The child of a fork shares its parent's descriptors: the wait, the wake-up, the folder
    // watch, every observation's socket and every post folder's offset. Through them it would
    // take the parent's notifications, or have the parent's thread run callbacks at addresses
    // of the child's memory; and it has no delivery thread. So the child leaves all of it at
    // its first call and starts as a process that has observed nothing: its copies are closed
    // (the socket files stay the parent's) and its first observation starts its own thread.
    void leaveParentAfterFork() {
        if (!forked.load(std::memory_order_acquire)) return;
        std::lock_guard lock(mutex);
        if (!forked.load(std::memory_order_relaxed)) return;
        observations.clear();  // an observation's destructor closes its socket, unlinks nothing
        removed.clear();
        removals = removalsClosed = 0;
        delivering = false;
        deliveryThread = {};
        threadStarted = false;
        if (const int parentWait = events.exchange(-1); parentWait >= 0) ::close(parentWait);
        if (wake >= 0) ::close(wake);
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        folders = FolderWatch();
        {
            std::lock_guard postLock(postFolders.mutex());
            postFolders.closeAll();
        }
        forked.store(false, std::memory_order_release);
    }

    // Holds the centre's locks across a fork, so that the child never starts with one held by
    // a thread it does not have, and marks the child (see leaveParentAfterFork).
    static void holdLocksAcrossForks(State& state) {
        static State* held = &state;  // the process has one centre
        ::pthread_atfork(
            [] {
                held->mutex.lock();
                held->postFolders.mutex().lock();
            },
            [] {
                held->postFolders.mutex().unlock();
                held->mutex.unlock();
            },
            [] {
                held->postFolders.mutex().unlock();
                held->mutex.unlock();
                held->forked.store(true, std::memory_order_release);
            });
    }

    // Takes the observations of `observer` for `name` out of the centre; once this returns,
    // their sockets are closed and gone from the folder, and their callbacks run no more (but
    // for one already running on the delivery thread when it is called from elsewhere).
    void remove(const void* observer, std::string_view name) {
        std::unique_lock lock(mutex);
        auto matches = [&](const std::unique_ptr<Observation>& observation) {
            return observation->observer() == observer && observation->name() == name;
        };
        auto first = std::stable_partition(observations.begin(), observations.end(),
                                           [&](const auto& o) { return !matches(o); });
        if (first == observations.end()) return;
        for (auto it = first; it != observations.end(); ++it) {
            (*it)->stopDelivering();
            removed.push_back(std::move(*it));
        }
        observations.erase(first, observations.end());
        const std::uint64_t ticket = ++removals;
        // Before the thread runs nobody else holds them; on the thread itself (a callback
        // removing an observation) the rest of its batch may still name them, and it closes
        // them before it waits again.
        if (!delivering) {
            closeRemovedLocked(lock);
            return;
        }
        if (std::this_thread::get_id() == deliveryThread) return;
        if (wake >= 0) ::eventfd_write(wake, 1);  // else the thread looks within retryInterval()
        closed.wait(lock, [&] { return removalsClosed >= ticket; });
    }

    // Closes what remove() handed over. Call with the lock held, from the delivery thread or
    // before it runs.
    void closeRemovedLocked(std::unique_lock<std::mutex>&) {
        const int waitFd = events.load(std::memory_order_relaxed);
        for (auto& observation : removed) {
            if (observation->socket() >= 0 && waitFd >= 0)
                ::epoll_ctl(waitFd, EPOLL_CTL_DEL, observation->socket(), nullptr);
            observation->close();
        }
        removed.clear();
        removalsClosed = removals;
        closed.notify_all();
    }

    // Makes the wait when there is none yet; false while it cannot be made.
    bool makeWait() {
        if (events.load(std::memory_order_relaxed) >= 0) return true;
        const int made = ::epoll_create1(EPOLL_CLOEXEC);
        if (made < 0) return false;
        // The centre's own two descriptors are told from the sockets by their tags.
        const std::pair<int, void*> own[] = {{wake, &wake}, {folders.fd(), &folders}};
        for (auto [fd, tag] : own) {
            if (fd < 0) continue;
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.ptr = tag;
            ::epoll_ctl(made, EPOLL_CTL_ADD, fd, &event);
        }
        events.store(made, std::memory_order_release);
        return true;
    }

    // Runs the callback once for each datagram waiting on the socket that carries its name.
    static void drain(const Observation& observation, ReceiveBatch& batch) {
        if (observation.socket() < 0) return;
        for (;;) {
            batch.reset();
            int got =
                ::recvmmsg(observation.socket(), batch.messages, kBatch, MSG_DONTWAIT, nullptr);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;  // EAGAIN: nothing more waits
            for (int i = 0; i < got; ++i) {
                if (batch.carries(static_cast<unsigned>(i), observation.name()))
                    observation.deliver();
            }
            if (static_cast<unsigned>(got) < kBatch) return;  // the wait says when more arrive
        }
    }

    // Binds again every observation whose socket is gone, and registers every socket with the
    // wait; true when all hold one now, in a watched folder and in the wait. A lost socket leaves
    // the wait before it is closed: a copy of it in a child between fork and exec would otherwise
    // keep it registered.
    bool keepAll() {
        looks.fetch_add(1, std::memory_order_relaxed);
        bool allKept = true;
        for (Observation* observation : snapshot()) {
            bool watching = folders.watch(observation->folder());
            bool kept = observation->socket() >= 0 && observation->inPlace();
            if (!kept) {
                const int waitFd = events.load(std::memory_order_relaxed);
                if (observation->socket() >= 0 && waitFd >= 0)
                    ::epoll_ctl(waitFd, EPOLL_CTL_DEL, observation->socket(), nullptr);
                kept = observation->keep();
                if (!watching) watching = kept && folders.watch(observation->folder());
            }
            const bool waiting = waitOn(*observation);
            if (!kept || !watching || !waiting) allKept = false;
        }
        return allKept;
    }

    // The delivery thread. It alone changes an observation once published (see Observation).
    [[noreturn]] void deliver() {
        using Clock = std::chrono::steady_clock;
        auto batch = std::make_unique<ReceiveBatch>();
        constexpr int kEventsPerWait = 64;
        epoll_event ready[kEventsPerWait];
        // When to look at every observation's socket next; never, while all are bound and
        // watched. The first look registers whatever was added before the wait existed.
        const Clock::time_point never = Clock::time_point::max();
        Clock::time_point lookAt = Clock::now();
        bool allKept = true;
        {
            std::lock_guard lock(mutex);
            deliveryThread = std::this_thread::get_id();
            delivering = true;
        }
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (removals != removalsClosed) closeRemovedLocked(lock);
            }
            if (!makeWait()) {
                std::this_thread::sleep_for(retryInterval());  // too few descriptors for now
                continue;
            }
            if (lookAt != never && Clock::now() >= lookAt) {
                allKept = keepAll();
                lookAt = never;
            }
            if (!allKept || folders.fd() < 0 || wake < 0) {
                lookAt = std::min(lookAt, Clock::now() + retryInterval());
            }
            int timeout = -1;
            if (lookAt != never) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(lookAt - Clock::now());
                timeout = static_cast<int>(std::max<long long>(0, left.count()));
            }
            const int got = ::epoll_wait(events.load(std::memory_order_relaxed), ready,
                                         kEventsPerWait, timeout);
            bool folderChanged = false;
            bool woken = false;
            for (int i = 0; i < got; ++i) {
                if (ready[i].data.ptr == &folders) {
                    folderChanged = true;
                } else if (ready[i].data.ptr == &wake) {
                    woken = true;
                } else {
                    drain(*static_cast<const Observation*>(ready[i].data.ptr), *batch);
                }
            }
            if (folderChanged) {
                folders.drain();
                lookAt = std::min(lookAt, Clock::now() + kSettleAfterChange);
            }
            if (woken) {
                eventfd_t ignored;
                ::eventfd_read(wake, &ignored);
                lookAt = Clock::now();
            }
        }
    }
};

DarwinCenter::DarwinCenter() : state_(*new State) {
    State::holdLocksAcrossForks(state_);
}

DarwinCenter& DarwinCenter::shared() {
    static auto* center = new DarwinCenter;  // never destroyed: its thread runs until exit
    return *center;
}

std::chrono::milliseconds DarwinCenter::retryIntervalFrom(const char* text) {
    constexpr std::chrono::milliseconds kDefault{1000};
    if (!text || !*text) return kDefault;
    char* end = nullptr;
    errno = 0;
    const long milliseconds = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || milliseconds < 1 || milliseconds > 60'000) return kDefault;
    return std::chrono::milliseconds(milliseconds);
}

std::optional<std::string> DarwinCenter::nameRefusal(std::string_view name) {
    if (name.size() <= kLongestName) return std::nullopt;
    return "the notification name is " + std::to_string(name.size()) +
           " bytes long; a Darwin notification name has at most " + std::to_string(kLongestName) +
           " bytes";
}

std::optional<std::string> DarwinCenter::addObserver(CFNotificationCenterRef center,
                                                     const void* observer,
                                                     CFNotificationCallback callback,
                                                     std::string_view name) {
    if (!callback) return "no callback to run";
    if (std::optional<std::string> refused = nameRefusal(name)) return refused;
    state_.leaveParentAfterFork();
    // A failure is said in the log and the observation kept: the delivery thread tries again.
    State::Added added =
        state_.add(std::make_unique<Observation>(std::string(name), center, observer, callback));
    if (added.startThread) std::thread([this] { state_.deliver(); }).detach();
    if (added.needsLook && state_.wake >= 0) ::eventfd_write(state_.wake, 1);
    return std::move(added.problem);
}

std::uint64_t DarwinCenter::looksTaken() const {
    return state_.looks.load(std::memory_order_relaxed);
}

void DarwinCenter::removeObserver(const void* observer, std::string_view name) {
    state_.leaveParentAfterFork();
    state_.remove(observer, name);
}

void DarwinCenter::post(std::string_view name) {
    if (name.size() > kLongestName) return;
    state_.leaveParentAfterFork();
    std::lock_guard lock(state_.postFolders.mutex());
    const int sender = senderSocket();
    if (sender < 0) return;
    PostFolders::Folder& open = state_.postFolders.folder(name);
    if (!open.fd) return;  // nobody has ever observed the name
    std::vector<std::string> sockets = support::folderEntries(open.fd.get());
    if (sockets.empty()) {  // perhaps the folder was removed and made again since it was opened
        PostFolders::reopen(open);
        if (!open.fd) return;
        sockets = support::folderEntries(open.fd.get());
        if (sockets.empty()) return;
    }
    const int folder = open.fd.get();

    std::vector<sockaddr_un> addresses(sockets.size());
    std::vector<mmsghdr> messages(sockets.size());
    iovec payload{const_cast<char*>(name.data()), name.size()};
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        addresses[i] = support::SocketFolder::addressIn(folder, sockets[i]);
        messages[i].msg_hdr.msg_name = &addresses[i];
        messages[i].msg_hdr.msg_namelen = support::socketAddressLength(addresses[i]);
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
