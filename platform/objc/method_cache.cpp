#include "platform/objc/method_cache.h"

#include "platform/objc/detail/runtime_internals.h"

namespace objc {

namespace {
constexpr std::size_t kInitialCapacity = 16;
}

MethodCache::MethodCache() {
    publishLocked(std::make_unique<Entry[]>(kInitialCapacity), kInitialCapacity);
}

// The entry where sel belongs: its own when present, else the first free one on its probe.
MethodCache::Entry* MethodCache::claimLocked(Entry* entries, std::size_t mask, SEL sel) {
    std::size_t i = slotOf(sel, mask);
    for (SEL key; (key = entries[i].sel.load(std::memory_order_relaxed)) && key != sel;)
        i = (i + 1) & mask;
    return &entries[i];
}

const MethodCache::Entry* MethodCache::insertLocked(SEL sel, const Method* method) {
    detail::runtimeMutex().assertHeld();
    std::size_t capacity = mask_.load(std::memory_order_relaxed) + 1;
    Entry* entries = entries_.load(std::memory_order_relaxed);
    // Keep at least a quarter of the entries free so that every probe ends at a free one.
    if ((used_ + 1) * 4 > capacity * 3) {
        std::size_t biggerCapacity = capacity * 2;
        Entries bigger = std::make_unique<Entry[]>(biggerCapacity);
        for (std::size_t i = 0; i < capacity; ++i) {
            SEL key = entries[i].sel.load(std::memory_order_relaxed);
            if (!key) continue;
            Entry* moved = claimLocked(bigger.get(), biggerCapacity - 1, key);
            moved->imp = entries[i].imp;
            moved->signature = entries[i].signature;
            moved->method = entries[i].method;
            moved->sel.store(key, std::memory_order_relaxed);  // published with the array
        }
        publishLocked(std::move(bigger), biggerCapacity);
        capacity = biggerCapacity;
        entries = entries_.load(std::memory_order_relaxed);
    }
    Entry* entry = claimLocked(entries, capacity - 1, sel);
    if (entry->sel.load(std::memory_order_relaxed) == sel)
        return entry;  // an earlier miss filled it
    entry->imp = method ? method->imp.load(std::memory_order_relaxed) : nullptr;
    entry->signature = method ? method->signature : Signature::of<void>();
    entry->method = method;
    entry->sel.store(sel, std::memory_order_release);
    ++used_;
    return entry;
}

void MethodCache::flushLocked() {
    detail::runtimeMutex().assertHeld();
    // An empty cache holds no copy to drop: nothing to retire (a starting app replaces methods
    // of classes it has not yet sent a message to, and every flush would retire an array).
    if (used_ == 0) return;
    std::size_t capacity = mask_.load(std::memory_order_relaxed) + 1;
    publishLocked(std::make_unique<Entry[]>(capacity), capacity);
    used_ = 0;
}

void MethodCache::publishLocked(Entries entries, std::size_t capacity) {
    // The array first, then its mask: a reader that sees the new mask sees the new array.
    entries_.store(entries.get(), std::memory_order_release);
    mask_.store(capacity - 1, std::memory_order_release);
    arrays_.push_back(std::move(entries));
}

}  // namespace objc
