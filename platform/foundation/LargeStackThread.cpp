/*
 * Runs the caller's function on a new pthread with the requested stack size and joins that thread
 * before returning, so work need only live as long as the call.
 */
#include "platform/foundation/LargeStackThread.h"

#include <pthread.h>

namespace foundation::detail {

namespace {

class ThreadAttributes {
  public:
    ThreadAttributes() { ok_ = ::pthread_attr_init(&attr_) == 0; }
    ~ThreadAttributes() {
        // Only an attribute object whose init succeeded may be destroyed.
        if (ok_) ::pthread_attr_destroy(&attr_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    // Null after a failed init, which runWithStack answers with false.
    pthread_attr_t* get() { return ok_ ? &attr_ : nullptr; }

  private:
    pthread_attr_t attr_{};
    bool ok_ = false;
};

void* runWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

bool runWithStack(std::size_t stackBytes, const std::function<void()>& work) {
    ThreadAttributes attributes;
    if (!attributes.get() || ::pthread_attr_setstacksize(attributes.get(), stackBytes) != 0)
        return false;
    pthread_t thread;
    // The thread argument is a plain void pointer, so const is dropped here and restored in
    // runWork.
    if (::pthread_create(&thread, attributes.get(), runWork,
                         const_cast<std::function<void()>*>(&work)) != 0) {
        return false;
    }
    ::pthread_join(thread, nullptr);
    return true;
}

}  // namespace foundation::detail
