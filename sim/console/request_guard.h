// Who may use a console: only a page this console served, or a script of the person who
// started it. The checks are pure functions of the request's headers, so they are tested alone
// and applied to every request before any route runs.
//
// - Host must name this console (127.0.0.1:PORT or localhost:PORT): a page of another site
//   whose name was rebound to 127.0.0.1 sends its own name, and is refused.
// - A request that changes something (every method but GET and HEAD) must carry the per-run
//   token and, when it says where it comes from (Origin), come from this console's origin.
// - Any request that names a foreign Origin is refused, reading ones too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim::console {

inline constexpr std::size_t kMaxBodyBytes = 4096;

struct RequestFacts {
    std::string_view method;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> token;
};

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
