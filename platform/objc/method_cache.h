// A class's lookup cache: an open-addressed table of entries, read without a lock.
//
// An entry copies what a send needs (the implementation and its signature) next to its
// selector, so a hit costs the probe and no further indirection. An entry is written once:
// its fields first, then its selector with release order; a reader that sees the selector
// with acquire order sees the fields. Since entries copy implementations, replacing a method
// flushes the caches that may hold it.
//
// Readers load the mask, then the entry array, and probe. Writers (who hold the runtime lock)
// fill free entries in place, or publish a new array when the old one fills up (twice as
// large) or is flushed (as large as before). Capacity never shrinks, and a larger array is
// published before its mask, so a reader's index always lies within the array it probes.
// An array that was once published is never freed, since a reader may still be probing it;
// flushes only happen when a method table changes, which is rare, so retired arrays stay few.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/objc/method.h"

namespace objc {

class MethodCache {
  public:
    struct Entry {
        std::atomic<SEL> sel{nullptr};
        IMP imp = nullptr;  // none: the class does not implement sel (a negative entry)
        Signature signature = Signature::of<void>();
        const Method* method = nullptr;
    };

    MethodCache();

    // The cached entry for sel, or none on a miss.
    const Entry* find(SEL sel) const noexcept {
        std::size_t mask = mask_.load(std::memory_order_acquire);
        const Entry* entries = entries_.load(std::memory_order_acquire);
        for (std::size_t i = slotOf(sel, mask);; i = (i + 1) & mask) {
            SEL key = entries[i].sel.load(std::memory_order_acquire);
            if (key == sel) [[likely]]
                return &entries[i];
            if (key == nullptr) return nullptr;
        }
    }

    // Writers only, under the runtime lock. `method` is none for a negative entry.
    const Entry* insertLocked(SEL sel, const Method* method);
    void flushLocked();

  private:
    using Entries = std::unique_ptr<Entry[]>;

    static std::size_t slotOf(SEL sel, std::size_t mask) noexcept {
        auto bits = reinterpret_cast<std::uintptr_t>(sel);
        return (bits >> 4 ^ bits >> 12) & mask;
    }
    static Entry* claimLocked(Entry* entries, std::size_t mask, SEL sel);
    void publishLocked(Entries entries, std::size_t capacity);

    std::atomic<std::size_t> mask_{0};
    std::atomic<Entry*> entries_{nullptr};
    std::size_t used_ = 0;
    std::vector<Entries> arrays_;  // the current one and every retired one
};

}  // namespace objc
