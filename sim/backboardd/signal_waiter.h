// Waiting for the signals a supervisor answers: a child's end (SIGCHLD) and a request to stop
// (SIGTERM, SIGINT, SIGHUP). They are blocked while the waiter lives and taken synchronously
// with sigtimedwait, so no handler runs at an arbitrary point. Make it on the main thread
// before any other thread starts, so every thread inherits the mask.
#pragma once

#include <signal.h>

#include <chrono>

namespace sim {

class SignalWaiter {
  public:
    enum class Event { ChildEnded, StopRequested, Timeout };

    SignalWaiter();
    SignalWaiter(const SignalWaiter&) = delete;
    SignalWaiter& operator=(const SignalWaiter&) = delete;
    ~SignalWaiter();

    Event wait(std::chrono::milliseconds timeout);

  private:
    sigset_t watched_;
    sigset_t previous_;
};

}  // namespace sim
