#include "platform/corefoundation/DarwinCenter.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/corefoundation/NotifyFolder.h"
#include "platform/foundation/NSString.h"

namespace corefoundation::detail {

namespace {

constexpr std::size_t kLongestDatagram = 64 * 1024;  // no name comes near; longer ones are cut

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

}  // namespace

struct DarwinCenter::State {
    std::mutex mutex;
    std::vector<std::unique_ptr<Observation>> observations;  // guarded by mutex
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);     // tells the thread to look again
    std::once_flag threadStarted;

    std::vector<const Observation*> snapshot() {
        std::lock_guard lock(mutex);
        std::vector<const Observation*> all;
        for (const auto& observation : observations) all.push_back(observation.get());
        return all;
    }

    // Runs the callback once for each datagram waiting on the socket that carries its name.
    static void drain(const Observation& observation, std::vector<char>& buffer) {
        for (;;) {
            ssize_t got = ::recv(observation.socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return;  // EAGAIN: nothing more waits
            if (std::string_view(buffer.data(), static_cast<std::size_t>(got)) != observation.name)
                continue;
            observation.callback(observation.center, const_cast<void*>(observation.observer),
                                 observation.nameObject.get(), nullptr, nullptr);
        }
    }

    [[noreturn]] void deliver() {
        std::vector<char> buffer(kLongestDatagram);
        std::vector<const Observation*> watched = snapshot();
        std::vector<pollfd> fds;
        for (;;) {
            fds.assign(1, pollfd{wake, POLLIN, 0});
            for (const Observation* observation : watched)
                fds.push_back(pollfd{observation->socket, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents & POLLIN) drain(*watched[i - 1], buffer);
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
    if (!callback || state_.wake < 0) return;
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
    if (sender < 0) return;
    auto folder = OpenFolder::open(notifyFolderFor(name), false);
    if (!folder) return;  // nobody has ever observed the name
    int listing = ::dup(folder->fd());
    if (listing < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listing), ::closedir);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (dirent* entry = ::readdir(entries.get())) {
        if (entry->d_name[0] == '.') continue;
        sockaddr_un address = folder->addressOf(entry->d_name);
        ssize_t sent =
            ::sendto(sender, name.data(), name.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&address), addressLength(address));
        if (sent < 0 && errno == ECONNREFUSED)
            ::unlinkat(folder->fd(), entry->d_name, 0);  // owner ended
    }
}

}  // namespace corefoundation::detail
