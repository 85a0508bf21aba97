// The console's HTTP server (libevent's evhttp): the page's files, the API over DeviceAccess
// and the event push, on the loopback address only, every request checked by the RequestGuard
// first. One thread runs the event loop and does socket I/O only; the device's work runs on
// a bounded pool and is answered when done, so an open stream, an idle or slow client or a
// slow app never holds up another request. Limits: console_limits.h.
#pragma once

#include <memory>
#include <string>

#include "sim/console/device_access.h"
#include "sim/console/event_hub.h"
#include "sim/console/listening_socket.h"

namespace sim::console {

class ConsoleServer {
  public:
    // Serves on `socket` (see listenOnLoopback) once serve() runs.
    ConsoleServer(ListeningSocket socket, DeviceAccess& device, EventHub& events,
                  std::string token);
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;
    ~ConsoleServer();

    // Serves until stop(); false when serving failed.
    bool serve();
    // Safe from any thread, a signal handler's excepted; serve() returns soon after.
    void stop();

    int port() const;
    // "http://127.0.0.1:PORT/?token=TOKEN", the address a person opens.
    std::string address() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim::console
