// Counts the deliveries of one observation; the observer pointer of its callback.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/corefoundation/CFNotificationCenter.h"

class DeliveryCounter {
  public:
    // Observes `name` in this process, counting into this object, which must outlive the
    // process's observation: tests make their counters with leaked<DeliveryCounter>().
    void observe(const std::string& name) {
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), this,
                                        &DeliveryCounter::delivered, NSString::string(name),
                                        nullptr, CFNotificationSuspensionBehaviorCoalesce);
    }

    // Ends that observation; no later post of `name` is counted.
    void stopObserving(const std::string& name) {
        CFNotificationCenterRemoveObserver(CFNotificationCenterGetDarwinNotifyCenter(), this,
                                           NSString::string(name), nullptr);
    }

    // True once at least `count` deliveries have arrived, false after `timeout` without.
    bool waitFor(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::string lastName() {
        std::lock_guard lock(mutex_);
        return lastName_;
    }

  private:
    static void delivered(CFNotificationCenterRef, void* observer, CFStringRef name,
                          const void* object, CFDictionaryRef userInfo) {
        auto* self = static_cast<DeliveryCounter*>(observer);
        std::lock_guard lock(self->mutex_);
        ++self->count_;
        self->lastName_ = name ? name->utf8() : "(none)";
        if (object || userInfo) self->lastName_ += " with an object or user info";
        self->changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    std::string lastName_;
};

// An object that is never destroyed. An observation lasts until the process ends, and the
// delivery thread may still run a callback while static objects are being destroyed at exit.
template <class T>
T& leaked() {
    return *new T;
}
