#include "sim/console/console_server.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <mutex>

#include "sim/console/api_routes.h"
#include "sim/console/byte_range.h"
#include "sim/console/console_limits.h"
#include "sim/console/console_token.h"
#include "sim/console/request_guard.h"
#include "sim/console/web_files.h"
#include "sim/console/worker_pool.h"

namespace sim::console {

namespace {

struct EventBaseFree {
    void operator()(event_base* base) const { event_base_free(base); }
};
struct EvhttpFree {
    void operator()(evhttp* http) const { evhttp_free(http); }
};
struct EventFree {
    void operator()(event* e) const { event_free(e); }
};
using OwnedEvent = std::unique_ptr<event, EventFree>;

timeval timevalOf(std::chrono::seconds seconds) {
    return timeval{static_cast<time_t>(seconds.count()), 0};
}

const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 421:
            return "Misdirected Request";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

std::string methodName(evhttp_cmd_type command) {
    switch (command) {
        case EVHTTP_REQ_GET:
            return "GET";
        case EVHTTP_REQ_POST:
            return "POST";
        case EVHTTP_REQ_HEAD:
            return "HEAD";
        case EVHTTP_REQ_PUT:
            return "PUT";
        case EVHTTP_REQ_DELETE:
            return "DELETE";
        case EVHTTP_REQ_OPTIONS:
            return "OPTIONS";
        case EVHTTP_REQ_PATCH:
            return "PATCH";
        default:
            return "OTHER";
    }
}

std::optional<std::string_view> headerOf(evhttp_request* request, const char* name) {
    const char* value = evhttp_find_header(evhttp_request_get_input_headers(request), name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

// Decoded, or none when the text decodes to something holding a NUL byte.
std::optional<std::string> decoded(const char* text) {
    std::size_t size = 0;
    char* plain = evhttp_uridecode(text, 0, &size);
    if (!plain) return std::nullopt;
    std::string out(plain, size);
    std::free(plain);
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

std::map<std::string, std::string> queryOf(const char* query) {
    std::map<std::string, std::string> out;
    if (!query) return out;
    evkeyvalq pairs{};  // an empty list: its first is none, its last the first's address
    pairs.tqh_last = &pairs.tqh_first;
    if (evhttp_parse_query_str(query, &pairs) == 0) {
        for (evkeyval* pair = pairs.tqh_first; pair; pair = pair->next.tqe_next)
            out.emplace(pair->key, pair->value);
    }
    evhttp_clear_headers(&pairs);
    return out;
}

}  // namespace

struct ConsoleServer::Impl {
    // What the server knows of one client connection: its deadline for the next request's
    // headers, and the event stream it carries, if any.
    struct Connection {
        Impl* server = nullptr;
        evhttp_connection* link = nullptr;
        OwnedEvent deadline;
    };
    struct Stream {
        evhttp_request* request = nullptr;
        Connection* connection = nullptr;
        std::shared_ptr<EventHub::Subscription> events;
    };
    // A device worker's answer, handed to the loop that owns the request.
    struct Completion {
        evhttp_request* request;
        HttpReply reply;
    };

    DeviceAccess& device;
    EventHub& events;
    const std::string token;
    const int port;
    RequestGuard guard;
    support::FileDescriptor listening;
    std::unique_ptr<event_base, EventBaseFree> base;
    std::unique_ptr<evhttp, EvhttpFree> http;
    support::FileDescriptor wake;  // an eventfd: workers' answers, new events, stop()
    OwnedEvent wakeEvent;
    OwnedEvent keepAlive;
    std::atomic<bool> stopping{false};
    std::atomic<bool> eventsArrived{false};  // the hub published since the streams were fed
    std::mutex completedLock;
    std::deque<Completion> completed;  // under completedLock
    std::map<evhttp_connection*, std::unique_ptr<Connection>> connections;
    std::list<Stream> streams;
    WorkerPool workers{kDeviceWorkers, kMaxQueuedDeviceWork};

    Impl(ListeningSocket socket, DeviceAccess& d, EventHub& e, std::string t)
        : device(d),
          events(e),
          token(std::move(t)),
          port(socket.port),
          guard(socket.port, token),
          listening(std::move(socket.fd)),
          wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void wakeLoop() {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake.get(), &one, sizeof one);
    }

    bool start() {
        base.reset(event_base_new());
        if (!base || !wake) return false;
        http.reset(evhttp_new(base.get()));
        if (!http) return false;
        evhttp_set_max_headers_size(http.get(), kMaxHeaderBytes);
        evhttp_set_max_body_size(http.get(), kMaxBodyBytes);
        evhttp_set_timeout(http.get(), static_cast<int>(kWriteTimeout.count()));
        evhttp_set_allowed_methods(http.get(), EVHTTP_REQ_GET | EVHTTP_REQ_HEAD | EVHTTP_REQ_POST |
                                                   EVHTTP_REQ_PUT | EVHTTP_REQ_DELETE |
                                                   EVHTTP_REQ_OPTIONS | EVHTTP_REQ_PATCH);
        evhttp_set_bevcb(http.get(), &Impl::newConnection, this);
        evhttp_set_gencb(http.get(), &Impl::onRequest, this);
        if (!evhttp_accept_socket_with_handle(http.get(), listening.get())) return false;
        listening.release();  // the server's listener closes it
        wakeEvent.reset(
            event_new(base.get(), wake.get(), EV_READ | EV_PERSIST, &Impl::onWake, this));
        keepAlive.reset(event_new(base.get(), -1, EV_PERSIST, &Impl::onKeepAlive, this));
        const timeval every = timevalOf(kStreamKeepAlive);
        event_add(wakeEvent.get(), nullptr);
        event_add(keepAlive.get(), &every);
        events.setOnPublish([this] {
            eventsArrived.store(true, std::memory_order_relaxed);
            wakeLoop();
        });
        return true;
    }

    ~Impl() {
        events.setOnPublish(nullptr);
        // Work still running answers into `completed`; what it answers is sent or dropped
        // below, before the connections go.
        workers.stop();
        deliverCompleted();
        streams.clear();  // each still open goes with its connection
        http.reset();     // closes every connection, telling each one's close callback
        connections.clear();
        keepAlive.reset();
        wakeEvent.reset();
    }

    // ---- connections ---------------------------------------------------------------------

    // Every accepted socket's buffer is made here, so the server learns of a connection when
    // it starts, not only when its first request is complete: a client that never finishes
    // its headers still meets its deadline.
    static bufferevent* newConnection(event_base* base, void* self) {
        bufferevent* buffer = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
        if (!buffer) return nullptr;
        bufferevent_incref(buffer);  // until adopt() has looked at it
        struct Adoption {
            Impl* server;
            bufferevent* buffer;
        };
        auto* adoption = new Adoption{static_cast<Impl*>(self), buffer};
        const timeval now{0, 0};
        event_base_once(
            base, -1, EV_TIMEOUT,
            [](evutil_socket_t, short, void* arg) {
                std::unique_ptr<Adoption> taken(static_cast<Adoption*>(arg));
                taken->server->adopt(taken->buffer);
                bufferevent_decref(taken->buffer);
            },
            adoption, &now);
        return buffer;
    }

    // Runs right after the server has made the connection around `buffer`, before any of its
    // input is read: the connection is the argument the server gave the buffer's callbacks.
    void adopt(bufferevent* buffer) {
        bufferevent_data_cb read = nullptr;
        void* link = nullptr;
        bufferevent_getcb(buffer, &read, nullptr, nullptr, &link);
        if (!read || !link) return;  // already gone
        const int on = 1;
        ::setsockopt(bufferevent_getfd(buffer), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        armDeadline(connectionOf(static_cast<evhttp_connection*>(link)));
    }

    Connection& connectionOf(evhttp_connection* link) {
        auto found = connections.find(link);
        if (found != connections.end()) return *found->second;
        auto connection = std::make_unique<Connection>();
        connection->server = this;
        connection->link = link;
        connection->deadline.reset(
            event_new(base.get(), -1, 0, &Impl::onDeadline, connection.get()));
        evhttp_connection_set_closecb(link, &Impl::onClosed, this);
        return *connections.emplace(link, std::move(connection)).first->second;
    }

    void armDeadline(Connection& connection) {
        const timeval within = timevalOf(kRequestDeadline);
        event_add(connection.deadline.get(), &within);
    }

    static void onDeadline(evutil_socket_t, short, void* arg) {
        auto* connection = static_cast<Connection*>(arg);
        // No request of the connection is in the server's hands now (the deadline stops while
        // one is): freeing it ends only the request it was slow to send.
        evhttp_connection_free(connection->link);
    }

    static void onClosed(evhttp_connection* link, void* self) {
        auto* server = static_cast<Impl*>(self);
        auto found = server->connections.find(link);
        if (found == server->connections.end()) return;
        Connection* connection = found->second.get();
        for (auto it = server->streams.begin(); it != server->streams.end();) {
            if (it->connection != connection) {
                ++it;
                continue;
            }
            // The peer hung up: the request was let go by its connection and is ours to free;
            // when the connection goes for another reason it frees the request itself.
            if (!evhttp_request_get_connection(it->request)) evhttp_send_reply_end(it->request);
            it = server->streams.erase(it);
        }
        server->connections.erase(found);
    }

    static void onAnswered(evhttp_request*, void* arg) {
        auto* connection = static_cast<Connection*>(arg);
        connection->server->armDeadline(*connection);  // for the kept-alive connection's next
    }

    // ---- requests ------------------------------------------------------------------------

    static void onRequest(evhttp_request* request, void* self) {
        static_cast<Impl*>(self)->handle(request);
    }

    void handle(evhttp_request* request) {
        evhttp_connection* link = evhttp_request_get_connection(request);
        Connection& connection = connectionOf(link);
        event_del(connection.deadline.get());
        evhttp_request_set_on_complete_cb(request, &Impl::onAnswered, &connection);

        HttpRequest facts;
        facts.method = methodName(evhttp_request_get_command(request));
        const evhttp_uri* uri = evhttp_request_get_evhttp_uri(request);
        const char* rawPath = uri ? evhttp_uri_get_path(uri) : nullptr;
        std::optional<std::string> path = decoded(rawPath && *rawPath ? rawPath : "/");
        if (!path) {
            send(request, errorReply(400, "the path holds a NUL byte"));
            return;
        }
        facts.path = std::move(*path);
        facts.query = queryOf(uri ? evhttp_uri_get_query(uri) : nullptr);
        evbuffer* body = evhttp_request_get_input_buffer(request);
        facts.body.resize(evbuffer_get_length(body));
        evbuffer_copyout(body, facts.body.data(), facts.body.size());

        std::optional<std::string_view> givenToken = headerOf(request, kTokenHeader.data());
        std::optional<std::string> tokenParameter = facts.parameter("token");
        if (!givenToken && tokenParameter) givenToken = *tokenParameter;
        std::optional<Refusal> refusal =
            guard.check({facts.method, headerOf(request, "Host"), headerOf(request, "Origin"),
                         givenToken, facts.path, headerOf(request, "Sec-Fetch-Site")});
        if (refusal) {
            std::fprintf(stderr, "console: refused %s %s: %s\n", facts.method.c_str(),
                         facts.path.c_str(), refusal->message.c_str());
            send(request, errorReply(refusal->status, refusal->message));
            return;
        }
        if (facts.path == "/api/events" && facts.method == "GET") {
            openStream(request, connection);
            return;
        }
        if (facts.path.starts_with("/api/")) {
            const bool taken = workers.submit([this, request, facts = std::move(facts)] {
                HttpReply reply = answerApi(facts, device);
                {
                    std::lock_guard held(completedLock);
                    completed.push_back({request, std::move(reply)});
                }
                wakeLoop();
            });
            if (!taken) send(request, errorReply(503, "the console is busy; try again"));
            return;
        }
        sendWebFile(request, facts);
    }

    void sendWebFile(evhttp_request* request, const HttpRequest& facts) {
        std::optional<WebFile> file = webFile(facts.path);
        if (!file) {
            send(request, errorReply(404, "no such file"));
            return;
        }
        if (facts.method != "GET" && facts.method != "HEAD") {
            send(request, errorReply(405, "the page's files are read with GET"));
            return;
        }
        HttpReply reply{200, std::string(file->contentType), "", {{"Accept-Ranges", "bytes"}}};
        const std::size_t size = file->body.size();
        RangeDecision range = decideRange(headerOf(request, "Range"), size);
        if (range.answer == RangeAnswer::Unsatisfiable) {
            reply = errorReply(416, "the range is past the file's end");
            reply.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
        } else if (range.answer == RangeAnswer::Part) {
            reply.status = 206;
            reply.body = std::string(
                file->body.substr(range.range.first, range.range.last - range.range.first + 1));
            reply.headers.push_back({"Content-Range", "bytes " + std::to_string(range.range.first) +
                                                          "-" + std::to_string(range.range.last) +
                                                          "/" + std::to_string(size)});
        } else {
            reply.body = std::string(file->body);
        }
        send(request, reply);
    }

    static void addCommonHeaders(evkeyvalq* headers) {
        // Every answer: never cached, never sniffed, never sent on with the page's address
        // (it holds the token), never framed by another site.
        evhttp_add_header(headers, "Cache-Control", "no-store");
        evhttp_add_header(headers, "X-Content-Type-Options", "nosniff");
        evhttp_add_header(headers, "Referrer-Policy", "no-referrer");
        evhttp_add_header(headers, "X-Frame-Options", "DENY");
        evhttp_add_header(headers, "Content-Security-Policy",
                          "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'");
    }

    // Headers and body leave in one buffer; with TCP_NODELAY nothing waits for the client's
    // acknowledgement of an earlier reply.
    static void send(evhttp_request* request, const HttpReply& reply) {
        if (evhttp_request_get_connection(request)) {
            evkeyvalq* headers = evhttp_request_get_output_headers(request);
            addCommonHeaders(headers);
            evhttp_add_header(headers, "Content-Type", reply.contentType.c_str());
            for (const auto& [name, value] : reply.headers)
                evhttp_add_header(headers, name.c_str(), value.c_str());
        }
        evbuffer* body = evbuffer_new();
        evbuffer_add(body, reply.body.data(), reply.body.size());
        // A request whose client went away meanwhile is only freed.
        evhttp_send_reply(request, reply.status, reasonOf(reply.status), body);
        evbuffer_free(body);
    }

    void deliverCompleted() {
        std::deque<Completion> ready;
        {
            std::lock_guard held(completedLock);
            ready.swap(completed);
        }
        for (Completion& done : ready) send(done.request, done.reply);
    }

    // ---- event streams -------------------------------------------------------------------

    void openStream(evhttp_request* request, Connection& connection) {
        if (streams.size() >= kMaxStreams) {
            send(request, errorReply(503, "this console has " + std::to_string(kMaxStreams) +
                                              " event streams open already"));
            return;
        }
        evkeyvalq* headers = evhttp_request_get_output_headers(request);
        addCommonHeaders(headers);
        evhttp_add_header(headers, "Content-Type", "text/event-stream");
        evhttp_add_header(headers, "X-Accel-Buffering", "no");
        // A stream is quiet on the client's side for as long as it is open: only a client
        // that stops reading (its backlog) ends it, not the server's read timeout.
        evhttp_connection_set_timeout(connection.link, 24 * 3600);
        streams.push_back({request, &connection, events.subscribe()});
        evhttp_send_reply_start(request, 200, "OK");
        writeToStream(streams.back(), ": open\n\n");
    }

    // False when the stream had to end: its client reads nothing of what it is sent.
    bool writeToStream(Stream& stream, const std::string& text) {
        bufferevent* buffer = evhttp_connection_get_bufferevent(stream.connection->link);
        if (evbuffer_get_length(bufferevent_get_output(buffer)) > kMaxStreamBacklogBytes)
            return false;
        evbuffer* chunk = evbuffer_new();
        evbuffer_add(chunk, text.data(), text.size());
        evhttp_send_reply_chunk(stream.request, chunk);
        evbuffer_free(chunk);
        return true;
    }

    void pushEvents() {
        for (auto it = streams.begin(); it != streams.end();) {
            bool open = true;
            for (nlohmann::ordered_json& event : it->events->takeAll()) {
                open = writeToStream(*it, "data: " + event.dump() + "\n\n");
                if (!open) break;
            }
            if (open && !it->events->closed()) {
                ++it;
                continue;
            }
            evhttp_connection* link = it->connection->link;
            evhttp_request* request = it->request;
            it = streams.erase(it);
            if (open)
                evhttp_send_reply_end(request);  // the console stops: the stream ends cleanly
            else
                evhttp_connection_free(link);  // frees the request with it
        }
    }

    static void onKeepAlive(evutil_socket_t, short, void* self) {
        auto* server = static_cast<Impl*>(self);
        for (auto it = server->streams.begin(); it != server->streams.end();) {
            if (server->writeToStream(*it, ": still here\n\n")) {
                ++it;
                continue;
            }
            evhttp_connection* link = it->connection->link;
            it = server->streams.erase(it);
            evhttp_connection_free(link);
        }
    }

    static void onWake(evutil_socket_t fd, short, void* self) {
        auto* server = static_cast<Impl*>(self);
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t ignored = ::read(fd, &count, sizeof count);
        server->deliverCompleted();
        // The streams are looked at only when there is something for them: a worker's answer
        // costs no walk over every open stream.
        if (server->eventsArrived.exchange(false, std::memory_order_relaxed)) server->pushEvents();
        if (server->stopping.load(std::memory_order_relaxed))
            event_base_loopbreak(server->base.get());
    }
};

ConsoleServer::ConsoleServer(ListeningSocket socket, DeviceAccess& device, EventHub& events,
                             std::string token)
    : impl_(std::make_unique<Impl>(std::move(socket), device, events, std::move(token))) {}

ConsoleServer::~ConsoleServer() = default;

bool ConsoleServer::serve() {
    if (!impl_->start()) return false;
    if (impl_->stopping.load(std::memory_order_relaxed)) return true;
    return event_base_dispatch(impl_->base.get()) == 0 ||
           impl_->stopping.load(std::memory_order_relaxed);
}

void ConsoleServer::stop() {
    impl_->stopping.store(true, std::memory_order_relaxed);
    impl_->wakeLoop();
}

int ConsoleServer::port() const {
    return impl_->port;
}

std::string ConsoleServer::address() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

}  // namespace sim::console
