// A class's lookup cache: an open-addressed table of methods, read without a lock.
//
// Readers load the published table and probe it. Writers (who hold the runtime lock) fill free
// slots in place or publish a new table when the old one fills up or is flushed. A table that
// was once published is never freed, since a reader may still be probing it; flushes only
// happen when a method table changes, which is rare, so the retired tables stay few.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/objc/method.h"

namespace objc {

class MethodCache {
public:
    MethodCache();

    // The cached method for sel, or none on a miss. A negative entry (a method with no
    // implementation) stands for "this class does not implement sel".
    const Method* find(SEL sel) const noexcept {
        const Table* table = table_.load(std::memory_order_acquire);
        std::size_t mask = table->mask;
        for (std::size_t i = slotOf(sel, mask);; i = (i + 1) & mask) {
            const Method* entry = table->slots[i].load(std::memory_order_acquire);
            if (!entry) return nullptr;
            if (entry->sel == sel) [[likely]] return entry;
        }
    }

    // Writers only, under the runtime lock.
    void insertLocked(SEL sel, const Method* method);
    void flushLocked();

private:
    struct Table {
        explicit Table(std::size_t capacity);
        std::size_t mask;
        std::atomic<const Method*>* slots;
        std::size_t used = 0;
        std::unique_ptr<std::atomic<const Method*>[]> storage;
    };

    static std::size_t slotOf(SEL sel, std::size_t mask) noexcept {
        auto bits = reinterpret_cast<std::uintptr_t>(sel);
        return (bits >> 4 ^ bits >> 12) & mask;
    }

    void publishLocked(std::unique_ptr<Table> table);

    std::atomic<Table*> table_;
    std::vector<std::unique_ptr<Table>> tables_;  // the current one and every retired one
};

}  // namespace objc
