/*
 * Runs one accepting thread, and one thread per connection, over a shared State. start() binds,
 * listens, renames the socket into place and starts the accepting thread, which checks each peer,
 * clears ended connections and gives the new one a thread in serve(). The mutex guards the
 * connection list; serve() works on its own entry and does not take the mutex, so a finished
 * thread can be joined while it is held. The destructor stops the accepting thread first, then the
 * connections.
 */
#include "sim/ipc/line_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "sim/ipc/peer_check.h"
#include "sim/ipc/socket_address.h"
#include "sim/ipc/socket_io.h"

namespace sim::ipc {

namespace {

// Kept in a std::list, whose elements keep their address, because each thread holds a reference to
// its entry while others are added and erased.
struct Connection {
    int fd = -1;
    std::atomic<bool> finished{false};
    std::thread thread;
};

}  // namespace

struct LineServer::State {
    SocketFolder folder;
    std::string name;
    Handler handler;
    std::size_t lineLimit;
    int listener = -1;
    int wake[2] = {-1, -1};  // a byte on wake[1] stops the accepting thread
    std::thread acceptor;
    std::mutex mutex;  // guards connections
    std::list<Connection> connections;

    State(SocketFolder f, std::string n, Handler h, std::size_t limit)
        : folder(std::move(f)), name(std::move(n)), handler(std::move(h)), lineLimit(limit) {}

    void serve(Connection& connection) {
        LineReader reader(connection.fd, lineLimit);
        while (std::optional<LineReader::Line> line = reader.next()) {
            bool close = false;
            std::string answer = handler(*line, close);
            answer += '\n';
            if (!sendAll(connection.fd, answer) || close) break;
        }
        ::shutdown(connection.fd, SHUT_RDWR);
        // Set last, so that pruneFinished() joins a thread with nothing left to do and closes the
        // descriptor only after its last use here.
        connection.finished.store(true, std::memory_order_release);
    }

    // Joins the threads of connections that have ended; called with the mutex held.
    void pruneFinished() {
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->finished.load(std::memory_order_acquire)) {
                it->thread.join();
                ::close(it->fd);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    void accept(int fd) {
        if (!peerIsThisUser(fd)) {
            sendAll(fd, R"({"ok":false,"error":"this socket serves only its own user"})"
                        "\n");
            ::close(fd);
            return;
        }
        std::lock_guard lock(mutex);
        // Ended connections keep their entries until another client arrives, so they go before the
        // count; otherwise 32 finished ones would turn a new client away.
        pruneFinished();
        if (connections.size() >= kMaxConnections) {
            sendAll(fd, R"({"ok":false,"error":"too many connections"})"
                        "\n");
            ::close(fd);
            return;
        }
        Connection& connection = connections.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] { serve(connection); });
    }

    void acceptLoop() {
        for (;;) {
            pollfd watched[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The stop pipe is looked at before the listener, so waiting clients cannot hold up
            // the end of the server.
            if (watched[1].revents) return;
            if (!(watched[0].revents & POLLIN)) continue;
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) accept(fd);
        }
    }
};

Result<std::unique_ptr<LineServer>> LineServer::start(const std::filesystem::path& folderPath,
                                                      const std::string& name, Handler handler,
                                                      std::size_t lineLimit) {
    Result<SocketFolder> folder = openSocketFolder(folderPath, true);
    if (!folder) return failure("cannot use the socket folder: " + folder.error().message);
    // Asked before anything is made, because the rename below would silently replace the socket of
    // a live server.
    if (connectionAnswers(*folder, name)) return failure("another process already serves " + name);

    auto state =
        std::make_unique<State>(std::move(folder).value(), name, std::move(handler), lineLimit);
    // For "backboardd" in process 4321 this is ".backboardd.4321". A file left there by an earlier
    // process with the same pid is removed first, since bind fails on an existing path.
    const std::string temporary = "." + name + "." + std::to_string(::getpid());
    ::unlinkat(state->folder.fd(), temporary.c_str(), 0);
    state->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = state->folder.addressOf(temporary);
    auto fail = [&](const char* what) -> Error {
        // The message is built before the clean-up, whose calls may change errno.
        std::string message = std::string(what) + " " + name + ": " + std::strerror(errno);
        ::unlinkat(state->folder.fd(), temporary.c_str(), 0);
        if (state->listener >= 0) ::close(state->listener);
        return failure(std::move(message));
    };
    if (state->listener < 0) return fail("cannot make the socket for");
    if (::bind(state->listener, reinterpret_cast<const sockaddr*>(&address),
               socketAddressLength(address)) != 0) {
        return fail("cannot bind");
    }
    if (::fchmodat(state->folder.fd(), temporary.c_str(), 0600, 0) != 0 ||
        ::listen(state->listener, 64) != 0 ||
        ::renameat(state->folder.fd(), temporary.c_str(), state->folder.fd(), name.c_str()) != 0) {
        return fail("cannot listen at");
    }
    // The socket now stands under its final name, so a failure here removes that name and cannot
    // use fail(), which removes the temporary one.
    if (::pipe2(state->wake, O_CLOEXEC) != 0) {
        ::unlinkat(state->folder.fd(), name.c_str(), 0);
        ::close(state->listener);
        return failure("cannot make the stop pipe of " + name);
    }
    // Moving the unique_ptr into the LineServer leaves the State where it is, so the thread's
    // pointer stays valid.
    State* raw = state.get();
    state->acceptor = std::thread([raw] { raw->acceptLoop(); });
    return std::unique_ptr<LineServer>(new LineServer(std::move(state)));
}

LineServer::LineServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

LineServer::~LineServer() {
    // The name goes first, so no new client finds a server that is going away.
    ::unlinkat(state_->folder.fd(), state_->name.c_str(), 0);
    [[maybe_unused]] ssize_t ignored = ::write(state_->wake[1], "x", 1);
    // Once this thread has ended, nothing adds to or prunes the list, and nothing polls the
    // listener that is closed next.
    state_->acceptor.join();
    ::close(state_->listener);
    {
        std::lock_guard lock(state_->mutex);
        // The shutdown wakes a thread blocked in read. A handler already at work still runs to its
        // end, and the join below waits for it.
        for (Connection& c : state_->connections) ::shutdown(c.fd, SHUT_RDWR);
    }
    for (Connection& c : state_->connections) {
        c.thread.join();
        ::close(c.fd);
    }
    ::close(state_->wake[0]);
    ::close(state_->wake[1]);
}

}  // namespace sim::ipc
