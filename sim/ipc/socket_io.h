// Sending on a stream socket whose peer may be gone: every byte, or false; never SIGPIPE.
#pragma once

#include <string_view>

namespace sim::ipc {

bool sendAll(int fd, std::string_view text);

}  // namespace sim::ipc
