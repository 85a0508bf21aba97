// The console's listening socket on the loopback address, bound before anything else starts,
// so a port in use is said at once, before a device is booted for nothing.
#pragma once

#include "sim/result.h"
#include "support/file_descriptor.h"

namespace sim::console {

struct ListeningSocket {
    support::FileDescriptor fd;  // non-blocking, listening
    int port = 0;                // the port bound (the one asked for, or a free one for 0)
};

// Binds 127.0.0.1:port (0: a free port). An Error naming the port when it is in use.
Result<ListeningSocket> listenOnLoopback(int port);

}  // namespace sim::console
