// A method of a class: its selector, its implementation and the signature it was registered with.
#pragma once

#include <atomic>

#include "platform/objc/signature.h"

namespace objc {

struct Method {
    SEL sel;
    // Never none: addMethod and replaceMethod refuse none. That a class lacks a selector is
    // recorded by a negative cache entry, MethodCache::Entry::imp, not by a Method.
    std::atomic<IMP> imp;
    Signature signature;
};

}  // namespace objc
