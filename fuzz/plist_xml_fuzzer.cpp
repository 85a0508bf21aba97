// The property-list reader on text: settings files, Info.plist files and specifier lists are
// XML when a person or the panel wrote them.
#include <cstdint>

#include "fuzz/plist_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::checkPropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
