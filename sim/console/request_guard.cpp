/*
 * Judges a request by its headers, method and path in a fixed order: Host, Origin, Sec-Fetch-Site,
 * then the token. The first rule broken gives the refusal, so a request for another host gets 421
 * even when its token is wrong too.
 */
#include "sim/console/request_guard.h"

#include <strings.h>

#include "sim/console/console_token.h"

namespace sim::console {

namespace {

bool changesState(std::string_view method) {
    return method != "GET" && method != "HEAD";
}

// Host names compare without regard to case, as DNS does; the port must be exact.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The path is compared without its query: "/api/apps/x/screenshot.png" needs the token even for a
// GET, "/api/apps/x" only for a change.
bool needsToken(std::string_view method, std::string_view path) {
    return changesState(method) || path == "/api/events" ||
           (path.starts_with("/api/apps/") && path.ends_with("/screenshot.png"));
}

std::string RequestGuard::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// The port is required: on port 8080 "LOCALHOST:8080" is accepted, "localhost" is not.
bool RequestGuard::isOwnHost(std::string_view host) const {
    const std::string port = ":" + std::to_string(port_);
    return sameText(host, "127.0.0.1" + port) || sameText(host, "localhost" + port);
}

// A browser's opaque origin "null" is refused here, as is any https one.
bool RequestGuard::isOwnOrigin(std::string_view origin) const {
    constexpr std::string_view kScheme = "http://";
    if (origin.size() <= kScheme.size() || !sameText(origin.substr(0, kScheme.size()), kScheme))
        return false;
    return isOwnHost(origin.substr(kScheme.size()));
}

// A missing Host is refused, but a missing Origin or Sec-Fetch-Site passes.
std::optional<Refusal> RequestGuard::check(const RequestFacts& request) const {
    if (!request.host || !isOwnHost(*request.host))
        return Refusal{421, "this console answers only to its own address, " + origin()};
    if (request.origin && !isOwnOrigin(*request.origin))
        return Refusal{403, "requests from another origin are refused"};
    if (request.fetchSite && *request.fetchSite != "same-origin" && *request.fetchSite != "none")
        return Refusal{403, "requests from another site are refused"};
    if (needsToken(request.method, request.path) &&
        (!request.token || !tokenMatches(token_, *request.token))) {
        // Both cases are refused alike; only the advice differs.
        if (changesState(request.method))
            return Refusal{403, "a change needs this run's token in the " +
                                    std::string(kTokenHeader) + " header"};
        return Refusal{403, "this needs this run's token: open the address the console printed"};
    }
    return std::nullopt;
}

}  // namespace sim::console
