// Owning pointers for Core Graphics objects: each holds one reference (what a Create or Copy
// function answers) and gives it back with the object's own release function when it ends.
#pragma once

#include <memory>

namespace coregraphics {

template <class Object, void (*Release)(Object*)>
struct Releaser {
    void operator()(Object* object) const noexcept { Release(object); }
};

}  // namespace coregraphics

// e.g. `CGOwned<CGImage, CGImageRelease>`; each header names its own as `CG...Ptr`.
template <class Object, void (*Release)(Object*)>
using CGOwned = std::unique_ptr<Object, coregraphics::Releaser<Object, Release>>;
