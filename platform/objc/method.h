// A method of a class: its selector, its implementation and the signature it was registered with.
#pragma once

#include <atomic>

#include "platform/objc/signature.h"

namespace objc {

struct Method {
    SEL sel;
    std::atomic<IMP> imp;  // none marks a negative cache entry: "not implemented"
    Signature signature;
};

}  // namespace objc
