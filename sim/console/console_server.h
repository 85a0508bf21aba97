// The console's HTTP server: the page's files, the API over DeviceAccess and the event push,
// on the loopback address only, every request checked by the RequestGuard first.
#pragma once

#include <memory>
#include <string>

#include "sim/console/device_access.h"
#include "sim/console/event_hub.h"

namespace sim::console {

class ConsoleServer {
  public:
    ConsoleServer(DeviceAccess& device, EventHub& events, std::string token);
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;
    ~ConsoleServer();

    // Binds 127.0.0.1:port (0: a free port); the port bound, or none when it cannot be had.
    std::optional<int> bind(int port);
    // Serves until stop(); false when serving failed.
    bool serve();
    // Safe from any thread; serve() returns once the requests in progress are done.
    void stop();

    // "http://127.0.0.1:PORT/?token=TOKEN", the address a person opens.
    std::string address() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim::console
