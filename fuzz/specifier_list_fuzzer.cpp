// The specifier-list loader reads a bundle's list resources (Root, my_tweaks) into the rows of
// a settings page. Any property list must give either the rows or an error that says why,
// never both and never neither, and every row it gives belongs to the page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/PropertyList.h"
#include "platform/preferences/PSListController.h"
#include "platform/preferences/specifier_list.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = foundation::propertyListFromBytes(
        std::string_view(reinterpret_cast<const char*>(data), size));
    auto* resource = objc::cast<NSDictionary>(value.get());
    if (!resource) return 0;
    auto page = objc::make<PSListController>();
    const preferences::SpecifierList list =
        preferences::specifiersFromResource(resource, page.get());
    require((list.specifiers == nullptr) == !list.error.empty());
    if (!list.specifiers) return 0;
    for (const auto& object : list.specifiers->objects()) {
        auto* row = objc::cast<PSSpecifier>(object.get());
        require(row != nullptr);
        require(row->target() == page.get());
    }
    return 0;
}
