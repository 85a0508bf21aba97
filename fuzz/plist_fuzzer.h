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
    auto content = foundation::propertyListContentFromBytes(bytes);
    const auto& value = content.value;
    if (!value) return;
    // What was read can be written, and what was written reads back: the same values when
    // every one was read exactly, and from the first trip on the same document in any case.
    const std::string first = foundation::serializedPropertyList(value.get());
    if (first.empty()) {
        // Refused only when even the binary form is larger than any reader takes: a small
        // document can share one value among many references, written out at each of them.
        require(foundation::binaryPropertyList(value.get()).size() >
                foundation::kMaxPropertyListBytes);
        return;
    }
    auto firstBack = foundation::propertyListFromBytes(first);
    require(firstBack != nullptr);
    require(!content.everyValueExact || objc::isEqual(firstBack.get(), value.get()));
    const std::string second = foundation::serializedPropertyList(firstBack.get());
    auto secondBack = foundation::propertyListFromBytes(second);
    require(secondBack != nullptr && objc::isEqual(secondBack.get(), firstBack.get()));
    require(foundation::serializedPropertyList(secondBack.get()) == second);
}

}  // namespace fuzz
