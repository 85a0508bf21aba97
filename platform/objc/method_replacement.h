// Replacing a method's implementation while other threads may be sending it: what the
// method-replacement layer (substrate's MSHookMessageEx) is built on, as the device's is built
// on the runtime's own calls.
#pragma once

#include <atomic>

#include "platform/objc/runtime.h"

namespace objc {

// Makes `replacement` what a message `sel` to an instance of `cls` runs from now on:
// - `cls` implements `sel` itself: its implementation is swapped;
// - `cls` only inherits it: `replacement` is added to `cls` alone, and the superclass and its
//   other subclasses keep theirs.
// `previous` receives the implementation that ran before, stored before the replacement is
// published, so a thread that reaches the replacement always finds it. False, with nothing
// changed, when `cls`, `sel` or `replacement` is none or no class in the chain has `sel`. A
// replacement whose signature differs from the method's stops the process.
bool replaceMethod(Class cls, SEL sel, IMP replacement, const Signature& signature,
                   std::atomic<IMP>& previous);

}  // namespace objc
