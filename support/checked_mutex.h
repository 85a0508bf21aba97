// A mutex that, in debug builds, knows which thread holds it, so that a function whose name
// ends in Locked can check that its caller took the lock instead of only saying so. In builds
// with NDEBUG it is a plain std::mutex: the bookkeeping and the checks compile away.
// It meets Lockable, so std::lock_guard and std::unique_lock take it as they take std::mutex.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace support {

class CheckedMutex {
  public:
    void lock() {
        mutex_.lock();
        noteOwner(std::this_thread::get_id());
    }
    bool try_lock() {
        if (!mutex_.try_lock()) return false;
        noteOwner(std::this_thread::get_id());
        return true;
    }
    void unlock() {
        noteOwner(std::thread::id());
        mutex_.unlock();
    }

    // Debug builds: whether the calling thread holds the mutex. Always true with NDEBUG,
    // where no owner is kept.
    bool heldByThisThread() const {
#ifdef NDEBUG
        return true;
#else
        // Only the holder writes its own id, so no other thread can read it as its own.
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
#endif
    }

    // Debug builds: ends the process, naming the function, when the calling thread does not
    // hold the mutex. A broken locking contract is a programming error, found where it is made.
    // The defaults name the caller (GCC's and clang's builtins; clang 14 has no
    // std::source_location).
    void assertHeld(const char* function = __builtin_FUNCTION(),
                    const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
#ifndef NDEBUG
        if (heldByThisThread()) return;
        std::fprintf(stderr, "%s:%d: %s called without holding its mutex\n", file, line, function);
        std::abort();
#else
        (void)function, (void)file, (void)line;
#endif
    }

  private:
    void noteOwner([[maybe_unused]] std::thread::id owner) {
#ifndef NDEBUG
        owner_.store(owner, std::memory_order_relaxed);
#endif
    }

    std::mutex mutex_;
    // Present in every build so the class has one layout whatever NDEBUG says.
    std::atomic<std::thread::id> owner_{};
};

}  // namespace support
