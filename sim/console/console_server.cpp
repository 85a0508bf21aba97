#include "sim/console/console_server.h"

#include <cstdio>

#include <httplib.h>

#include "sim/console/api_routes.h"
#include "sim/console/console_token.h"
#include "sim/console/request_guard.h"
#include "sim/console/web_files.h"

namespace sim::console {

namespace {

std::optional<std::string_view> header(const httplib::Request& request, const char* name) {
    auto found = request.headers.find(name);
    if (found == request.headers.end()) return std::nullopt;
    return std::string_view(found->second);
}

}  // namespace

struct ConsoleServer::Impl {
    DeviceAccess& device;
    EventHub& events;
    std::string token;
    int port = 0;
    std::unique_ptr<RequestGuard> guard;
    httplib::Server http;

    Impl(DeviceAccess& d, EventHub& e, std::string t) : device(d), events(e), token(std::move(t)) {}

    void install() {
        http.set_payload_max_length(kMaxBodyBytes);
        http.set_keep_alive_timeout(2);
        http.set_pre_routing_handler([this](const httplib::Request& request,
                                            httplib::Response& response) {
            // Every answer: never cached, never sniffed, never sent on with the page's address
            // (it holds the token), never framed by another site.
            response.set_header("Cache-Control", "no-store");
            response.set_header("X-Content-Type-Options", "nosniff");
            response.set_header("Referrer-Policy", "no-referrer");
            response.set_header("X-Frame-Options", "DENY");
            response.set_header("Content-Security-Policy",
                                "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'");
            std::optional<Refusal> refusal =
                guard->check({request.method, header(request, "Host"), header(request, "Origin"),
                              header(request, std::string(kTokenHeader).c_str())});
            if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
            std::fprintf(stderr, "console: refused %s %s: %s\n", request.method.c_str(),
                         request.path.c_str(), refusal->message.c_str());
            sendError(response, refusal->status, refusal->message);
            return httplib::Server::HandlerResponse::Handled;
        });
        installApiRoutes(http, device, events);
        http.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
            std::optional<WebFile> file = webFile(request.path);
            if (!file) {
                sendError(response, 404, "no such file");
                return;
            }
            response.set_content(std::string(file->body), std::string(file->contentType).c_str());
        });
    }
};

ConsoleServer::ConsoleServer(DeviceAccess& device, EventHub& events, std::string token)
    : impl_(std::make_unique<Impl>(device, events, std::move(token))) {}

ConsoleServer::~ConsoleServer() = default;

std::optional<int> ConsoleServer::bind(int port) {
    int bound = port == 0 ? impl_->http.bind_to_any_port("127.0.0.1")
                          : (impl_->http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return std::nullopt;
    impl_->port = bound;
    impl_->guard = std::make_unique<RequestGuard>(bound, impl_->token);
    impl_->install();
    return bound;
}

bool ConsoleServer::serve() {
    return impl_->http.listen_after_bind();
}

void ConsoleServer::stop() {
    impl_->http.stop();
}

std::string ConsoleServer::address() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

}  // namespace sim::console
