// A small HTTP/1.1 client over a plain socket, for the console's tests: whole requests on one
// kept-alive connection, a stream read as it comes, and raw bytes at whatever pace a test
// wants (a client that sends its headers slowly, or hangs up mid-stream).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/file_descriptor.h"

namespace sim::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpAnswer {
    int status = 0;
    Headers headers;
    std::string body;

    // The first header of that name (ignoring case), or "".
    std::string header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key.size() == name.size() &&
                ::strncasecmp(key.data(), name.data(), key.size()) == 0)
                return value;
        }
        return "";
    }
};

class HttpConnection {
  public:
    explicit HttpConnection(int port, std::chrono::milliseconds timeout = std::chrono::seconds(30))
        : port_(port), timeout_(timeout) {
        fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            fd_.reset();
        const int on = 1;
        if (fd_) ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    bool connected() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    void close() { fd_.reset(); }

    // False once the peer has closed the connection: no SIGPIPE, a test goes on.
    bool sendRaw(std::string_view bytes) {
        while (fd_ && !bytes.empty()) {
            const ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return fd_.valid();
    }

    // The request's text: Host (unless given), Content-Length for a body, then `headers`.
    std::string requestText(const std::string& method, const std::string& path,
                            const Headers& headers, const std::string& body) const {
        std::string text = method + " " + path + " HTTP/1.1\r\n";
        bool hostGiven = false;
        for (const auto& [key, value] : headers) {
            hostGiven = hostGiven || ::strcasecmp(key.c_str(), "Host") == 0;
            text += key + ": " + value + "\r\n";
        }
        if (!hostGiven) text += "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
        if (!body.empty() || method == "POST")
            text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }

    // One whole request and its answer; none when the connection failed or closed first.
    std::optional<HttpAnswer> request(const std::string& method, const std::string& path,
                                      const Headers& headers = {}, const std::string& body = "") {
        if (!sendRaw(requestText(method, path, headers, body))) return std::nullopt;
        std::optional<HttpAnswer> answer = readHead();
        if (!answer) return std::nullopt;
        if (method == "HEAD" || answer->status == 204 || answer->status == 304) return answer;
        const std::string length = answer->header("Content-Length");
        if (!length.empty()) {
            const std::size_t size = std::stoul(length);
            while (pending_.size() < size)
                if (!readMore()) return std::nullopt;
            answer->body = pending_.substr(0, size);
            pending_.erase(0, size);
            return answer;
        }
        if (answer->header("Transfer-Encoding") == "chunked") {
            while (std::optional<std::string> chunk = nextChunk()) {
                if (chunk->empty()) return answer;
                answer->body += *chunk;
            }
            return std::nullopt;
        }
        while (readMore()) {
        }
        answer->body = std::move(pending_);
        pending_.clear();
        return answer;
    }

    // Status line and headers of an answer; the body is left to read.
    std::optional<HttpAnswer> readHead() {
        std::size_t end;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
            if (!readMore()) return std::nullopt;
        std::string head = pending_.substr(0, end);
        pending_.erase(0, end + 4);
        HttpAnswer answer;
        std::size_t lineEnd = head.find("\r\n");
        std::string statusLine = head.substr(0, lineEnd);
        std::size_t space = statusLine.find(' ');
        if (space == std::string::npos) return std::nullopt;
        answer.status = std::atoi(statusLine.c_str() + space + 1);
        while (lineEnd != std::string::npos) {
            std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            std::string line = head.substr(
                start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::size_t value = line.find_first_not_of(' ', colon + 1);
            answer.headers.emplace_back(line.substr(0, colon),
                                        value == std::string::npos ? "" : line.substr(value));
        }
        return answer;
    }

    // The next chunk of a chunked body ("" for the last one); none when the connection ended.
    std::optional<std::string> nextChunk() {
        std::size_t lineEnd;
        while ((lineEnd = pending_.find("\r\n")) == std::string::npos)
            if (!readMore()) return std::nullopt;
        const std::size_t size = std::stoul(pending_.substr(0, lineEnd), nullptr, 16);
        while (pending_.size() < lineEnd + 2 + size + 2)
            if (!readMore()) return std::nullopt;
        std::string chunk = pending_.substr(lineEnd + 2, size);
        pending_.erase(0, lineEnd + 2 + size + 2);
        return chunk;
    }

    // False once the peer closed the connection or nothing came within the timeout.
    bool readMore() {
        if (!fd_) return false;
        pollfd wanted{fd_.get(), POLLIN, 0};
        if (::poll(&wanted, 1, static_cast<int>(timeout_.count())) <= 0) return false;
        char buffer[16384];
        const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    // Whether the peer has closed the connection, waiting at most `timeout` to learn it.
    bool closedByPeer(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wanted{fd_.get(), POLLIN, 0};
            if (::poll(&wanted, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
            if (got <= 0) return true;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
        return false;
    }

  private:
    int port_;
    std::chrono::milliseconds timeout_;
    support::FileDescriptor fd_;
    std::string pending_;  // read and not yet taken
};

// A request on a connection of its own, as a script or curl makes it.
inline std::optional<HttpAnswer> requestOnce(int port, const std::string& method,
                                             const std::string& path, const Headers& headers = {},
                                             const std::string& body = "") {
    HttpConnection connection(port);
    if (!connection.connected()) return std::nullopt;
    return connection.request(method, path, headers, body);
}

}  // namespace sim::testing
