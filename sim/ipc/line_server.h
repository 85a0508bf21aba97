// A line server on a Unix stream socket of the device root: each connection sends lines and
// gets one answer line per line, from a handler that runs on the connection's own thread.
//
// Only peers of this process's user are served (SO_PEERCRED); anyone else is answered one
// error line and dropped. The socket file has mode 0600 in a folder of mode 0700. It appears
// under its name only once it listens (bound under a temporary name, then renamed into place),
// so a client whose connection is refused knows the socket is stale and may remove it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include "sim/ipc/line_reader.h"
#include "sim/result.h"

namespace sim::ipc {

class LineServer {
  public:
    // The answer to one line (without its line break); set `close` to end the connection after
    // the answer is sent. Runs on the connection's thread: the handler does its own locking.
    using Handler = std::function<std::string(const LineReader::Line& line, bool& close)>;

    // Listens at `name` in `folder` (created when missing). Fails when another live server
    // answers there or the socket cannot be made; a stale socket is replaced.
    static Result<std::unique_ptr<LineServer>> start(const std::filesystem::path& folder,
                                                     const std::string& name, Handler handler,
                                                     std::size_t lineLimit);

    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;
    // Stops accepting, ends every connection, joins their threads, removes the socket file.
    ~LineServer();

    // More connections than this at once are answered an error line and closed.
    static constexpr std::size_t kMaxConnections = 32;

    struct State;

  private:
    explicit LineServer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace sim::ipc
