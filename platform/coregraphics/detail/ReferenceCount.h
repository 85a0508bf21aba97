// The reference count that colours, bitmaps and contexts carry: one reference when made, and
// the release of the last one deletes the object. Taking a reference needs no order; giving one
// back orders this thread's last use before the deleting thread's delete.
#pragma once

#include <atomic>
#include <cstdint>

namespace coregraphics::detail {

using ReferenceCount = std::atomic<std::uint32_t>;

template <class Counted>
Counted* retainReference(Counted* object) noexcept {
    if (object) object->references.fetch_add(1, std::memory_order_relaxed);
    return object;
}

template <class Counted>
void releaseReference(Counted* object) noexcept {
    if (object && object->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

}  // namespace coregraphics::detail
