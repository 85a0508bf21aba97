#include "platform/objc/method_cache.h"

#include "platform/objc/class_data.h"

namespace objc {

namespace {
constexpr std::size_t kInitialCapacity = 16;
}

MethodCache::Table::Table(std::size_t capacity)
    : mask(capacity - 1), storage(new std::atomic<const Method*>[capacity]) {
    slots = storage.get();
    for (std::size_t i = 0; i < capacity; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
}

MethodCache::MethodCache() { publishLocked(std::make_unique<Table>(kInitialCapacity)); }

void MethodCache::insertLocked(SEL sel, const Method* method) {
    Table* table = table_.load(std::memory_order_relaxed);
    // Keep at least a quarter of the slots free so that every probe ends at an empty slot.
    if ((table->used + 1) * 4 > (table->mask + 1) * 3) {
        auto bigger = std::make_unique<Table>((table->mask + 1) * 2);
        for (std::size_t i = 0; i <= table->mask; ++i) {
            if (const Method* entry = table->slots[i].load(std::memory_order_relaxed)) {
                std::size_t mask = bigger->mask;
                std::size_t j = slotOf(entry->sel, mask);
                while (bigger->slots[j].load(std::memory_order_relaxed)) j = (j + 1) & mask;
                bigger->slots[j].store(entry, std::memory_order_relaxed);
                ++bigger->used;
            }
        }
        publishLocked(std::move(bigger));
        table = table_.load(std::memory_order_relaxed);
    }
    std::size_t mask = (table->mask + 1) - 1;
    std::size_t i = slotOf(sel, mask);
    while (const Method* entry = table->slots[i].load(std::memory_order_relaxed)) {
        if (entry->sel == sel) return;  // another miss filled it first
        i = (i + 1) & mask;
    }
    table->slots[i].store(method, std::memory_order_release);
    ++table->used;
}

void MethodCache::flushLocked() { publishLocked(std::make_unique<Table>(kInitialCapacity)); }

void MethodCache::publishLocked(std::unique_ptr<Table> table) {
    table_.store(table.get(), std::memory_order_release);
    tables_.push_back(std::move(table));
}

}  // namespace objc
