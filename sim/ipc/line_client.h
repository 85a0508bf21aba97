// The client side of a LineServer: connect by name, send lines, read answer lines.
//
// The client checks its peer too: a socket served by another user is refused, so a process of
// another user that took a socket's name can neither read nor answer what a command sends.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include "sim/result.h"
#include "support/file_descriptor.h"

namespace sim::ipc {

// Why a connection was not made. It reads as its kind (switch on it, compare it with a kind);
// `why` says more for a refused folder.
struct ConnectFailure {
    enum Kind {
        NoSocket,       // nothing by that name: the server is not running
        StaleSocket,    // a socket file nobody serves (its process is gone); it has been removed
        WrongOwner,     // the server runs as another user
        CannotReach,    // any other failure
        FolderRefused,  // the socket folder cannot be used (a link or no folder stands there)
    };
    ConnectFailure(Kind k, std::string w = {}) : kind(k), why(std::move(w)) {}
    operator Kind() const { return kind; }

    Kind kind;
    std::string why;  // the path and what is wrong, for FolderRefused
};

class LineClient {
  public:
    // A connection to the server of `name` in `folder`, or why there is none: the callers
    // tell a server that is not running from one they may not use.
    static Result<LineClient, ConnectFailure> connect(const std::filesystem::path& folder,
                                                      const std::string& name);
    int fd() const noexcept { return fd_.get(); }
    // Sends one line (a line break is added); false when the server has gone.
    bool send(const std::string& line);
    // The next answer line, without its line break; none at the end or after `timeout`.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // send, then readLine.
    std::optional<std::string> request(const std::string& line, std::chrono::milliseconds timeout);

  private:
    explicit LineClient(int fd) : fd_(fd) {}
    support::FileDescriptor fd_;
    std::string pending_;
};

}  // namespace sim::ipc
