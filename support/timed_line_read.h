// Reading one line from a pipe or a stream socket within a time limit: the tool's peers, the
// apps' sockets and the tests' children are all spoken to by lines with an answer expected in
// time, and a peer that stays silent or goes away must never hang the asker.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace support {

// The next line from `fd`, without its end: from `pending` first, which keeps whatever was
// read past the line for the next call. None when `timeout` passes or the stream ends first
// (then `ended` is set); a negative `fd` (a stream already ended) answers only from `pending`.
std::optional<std::string> readLineWithin(int fd, std::string& pending,
                                          std::chrono::milliseconds timeout, bool& ended);

}  // namespace support
