// What one console takes on at most, named once: each limit keeps a client that opens too
// much, sends too slowly or asks for too much from costing anyone else their answer.
#pragma once

#include <chrono>
#include <cstddef>

namespace sim::console {

// Event streams (GET /api/events) open at once; one more is answered 503. A stream costs a
// socket and a queue, not a thread.
inline constexpr std::size_t kMaxStreams = 256;
// The request line and headers of one request together; more is answered 431 or the
// connection is closed.
inline constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
// A request's body (every body the API takes is one word or one row's label).
inline constexpr std::size_t kMaxBodyBytes = 4096;
// From a connection's start, or the end of its last answer, to the end of the next request's
// headers and body: a client that sends slower, or a kept-alive connection left idle, is
// closed then.
inline constexpr std::chrono::seconds kRequestDeadline{5};
// A reply the client does not read: its connection is closed after this long without
// progress, and a stream whose unread events pass kMaxStreamBacklogBytes is ended.
inline constexpr std::chrono::seconds kWriteTimeout{30};
inline constexpr std::size_t kMaxStreamBacklogBytes = 1 << 20;
// A comment line this often keeps an idle event stream open through proxies and timers.
inline constexpr std::chrono::seconds kStreamKeepAlive{15};
// Threads that do the device's work (screenshots through the apps' sockets, the Settings
// app's actions), and the requests that may wait for one; one more is answered 503. Enough
// workers for a screenshot of every app of the device at once beside the page's own reads:
// a toggle changes every app, and each app draws its pictures one at a time anyway.
inline constexpr std::size_t kDeviceWorkers = 12;
inline constexpr std::size_t kMaxQueuedDeviceWork = 128;
// A Range header names one range; a request naming more is answered the whole file.
inline constexpr std::size_t kMaxRanges = 1;

}  // namespace sim::console
