// Selectors: method names interned once, so two selectors are equal exactly when their pointers
// are.
#pragma once

#include <string_view>

namespace objc {

struct Selector {
    const char* name;
};

}  // namespace objc

using SEL = const objc::Selector*;

// The selector named `name`, created on first use; the same pointer for the same name forever.
SEL sel_registerName(std::string_view name);
const char* sel_getName(SEL sel);

namespace objc {
// Short form for the code of this project: sel("layoutSubviews").
inline SEL sel(std::string_view name) {
    return sel_registerName(name);
}
}  // namespace objc
