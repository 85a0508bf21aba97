// The property-list reader's promises, checked on any bytes: none, or a whole value that the
// writer can store and that reads back to the same document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"

namespace fuzz {

inline void require(bool holds) {
    if (!holds) __builtin_trap();
}

inline void checkPropertyList(std::string_view bytes) {
    auto value = foundation::propertyListFromBytes(bytes);
    if (!value) return;
    // What was read can be written, and what was written reads back. Reals and dates may
    // round on the first trip through text; from then on the document stays the same.
    const std::string first = foundation::xmlPropertyList(value.get());
    require(!first.empty());
    auto firstBack = foundation::propertyListFromBytes(first);
    require(firstBack != nullptr);
    const std::string second = foundation::xmlPropertyList(firstBack.get());
    auto secondBack = foundation::propertyListFromBytes(second);
    require(secondBack != nullptr && objc::isEqual(secondBack.get(), firstBack.get()));
    require(foundation::xmlPropertyList(secondBack.get()) == second);
}

}  // namespace fuzz
