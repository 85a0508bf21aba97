/*
 * Blocks four signals for the object's lifetime and turns each one taken into an event; the
 * destructor puts the earlier mask back.
 */
#include "sim/backboardd/signal_waiter.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace sim {

SignalWaiter::SignalWaiter() {
    sigemptyset(&watched_);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched_, s);
    pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
}

SignalWaiter::~SignalWaiter() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

SignalWaiter::Event SignalWaiter::wait(std::chrono::milliseconds timeout) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    // The nanosecond field must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec limit{static_cast<time_t>(seconds.count()),
                   static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
    for (;;) {
        int got = sigtimedwait(&watched_, nullptr, &limit);
        if (got == SIGCHLD) return Event::ChildEnded;
        if (got > 0) return Event::StopRequested;
        // The retry starts with the full limit again.
        if (errno == EINTR) continue;
        return Event::Timeout;
    }
}

}  // namespace sim
