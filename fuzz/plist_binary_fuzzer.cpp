// The property-list reader on the binary form: every input is read as a binary document (the
// magic is put in front when the input lacks it), so mutations stay in the object table,
// offsets and references that libplist walks.
#include <cstdint>
#include <string>

#include "fuzz/plist_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kMagic = "bplist00";
    if (input.starts_with(kMagic)) {
        fuzz::checkPropertyList(input);
    } else {
        fuzz::checkPropertyList(std::string(kMagic) + std::string(input));
    }
    return 0;
}
