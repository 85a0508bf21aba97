/*
 * Numbers objects by their place in an append-only vector, whose retaining references keep an
 * indexed address from being reused while an id still names it.
 */
#include "sim/apps/object_table.h"

#include <charconv>

namespace sim::apps {

std::optional<std::string> ObjectTable::idOf(id object) {
    if (auto found = index_.find(object); found != index_.end())
        return "v" + std::to_string(found->second);
    if (objects_.size() >= kCapacity) return std::nullopt;
    objects_.push_back(objc::Ref<objc::Object>::retain(object));
    // The size after the push is the one-based number: the first object gets 1 and "v1".
    index_.emplace(object, objects_.size());
    return "v" + std::to_string(objects_.size());
}

id ObjectTable::find(const std::string& objectId) const {
    if (objectId.size() < 2 || objectId.front() != 'v') return nil;
    std::size_t number = 0;
    auto [end, ec] =
        std::from_chars(objectId.data() + 1, objectId.data() + objectId.size(), number);
    // Refuses trailing characters, as in "v2x", and numbers too large for size_t.
    if (ec != std::errc() || end != objectId.data() + objectId.size()) return nil;
    if (number == 0 || number > objects_.size()) return nil;
    return objects_[number - 1].get();
}

}  // namespace sim::apps
