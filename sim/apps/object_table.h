// The objects a protocol session holds for its client, by id ("v1", "v2", ...). An object
// keeps its id for the session's life, so an answer that names it again names the same id.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/objc/ref.h"
#include "platform/objc/runtime.h"

namespace sim::apps {

class ObjectTable {
  public:
    // A client could otherwise make the host hold objects without bound.
    static constexpr std::size_t kCapacity = 100000;

    // The object's id, giving it a new one on first sight; none when the table is full.
    std::optional<std::string> idOf(id object);
    // The object with that id, or none.
    id find(const std::string& objectId) const;
    std::size_t size() const noexcept { return objects_.size(); }

  private:
    std::vector<objc::Ref<objc::Object>> objects_;  // objects_[n - 1] has id "vn"
    std::unordered_map<const objc::Object*, std::size_t> index_;
};

}  // namespace sim::apps
