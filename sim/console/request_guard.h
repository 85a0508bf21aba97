// Who may use a console: only a page this console served, or a script of the person who
// started it. The checks are pure functions of the request's headers, so they are tested alone
// and applied to every request before any route runs.
//
// - Host must name this console (127.0.0.1:PORT or localhost:PORT): a page of another site
//   whose name was rebound to 127.0.0.1 sends its own name, and is refused.
// - A request that changes something (every method but GET and HEAD), and the reads a page of
//   another site could make cost the console the most (the event stream, a screenshot), must
//   carry the per-run token: in the X-Duskveil-Token header, or in the address's `token`
//   parameter, since an EventSource and an <img> cannot send headers.
// - Any request that names a foreign Origin is refused, reading ones too.
// - A browser says where a request comes from in Sec-Fetch-Site, even for the plain GETs that
//   carry no Origin (an <img> or <script> of another site's page): anything but same-origin
//   or none (an address typed or opened by the person) is refused. A request without it
//   (curl, a script) is judged by the other rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim::console {

struct RequestFacts {
    std::string_view method;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> token;  // from the header, else the address's parameter
    std::string_view path = "/";
    std::optional<std::string_view> fetchSite = std::nullopt;  // Sec-Fetch-Site
};

// Whether a request to `path` with `method` needs this run's token.
bool needsToken(std::string_view method, std::string_view path);

struct Refusal {
    int status;           // 403, or 421 for a request addressed to another host
    std::string message;  // one line, for the body and the console's own output
};

class RequestGuard {
  public:
    RequestGuard(int port, std::string token) : port_(port), token_(std::move(token)) {}

    // None when the request may go on.
    std::optional<Refusal> check(const RequestFacts& request) const;

    // "http://127.0.0.1:PORT", the origin of the pages this console serves.
    std::string origin() const;
    bool isOwnHost(std::string_view host) const;
    bool isOwnOrigin(std::string_view origin) const;

  private:
    int port_;
    std::string token_;
};

}  // namespace sim::console
