// Owning handle of a libplist node, for the property-list sources only.
#pragma once

#include <plist/plist.h>

#include <memory>

namespace foundation::detail {

struct PlistFree {
    void operator()(void* node) const { ::plist_free(static_cast<plist_t>(node)); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

}  // namespace foundation::detail
