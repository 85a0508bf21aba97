// GMSMapStyle's styleWithJSONString:error: parses the style text it is handed (the injector's
// night style on the device, any text in principle). Any text must give none or a style whose
// stylers all hold a value and whose description can be built, one entry per rule.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/NSArray.h"
#include "sim/maps/toolkits/gms_map_style.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string json(reinterpret_cast<const char*>(data), size);
    auto style = sim::maps::GMSMapStyle::styleWithJSONString(json);
    if (!style) return 0;
    for (const auto& rule : style->rules()) {
        for (const auto& styler : rule.stylers) require(!styler.value.empty());
    }
    require(style->rulesDescription()->count() == style->rules().size());
    return 0;
}
