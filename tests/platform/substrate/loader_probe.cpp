// A library for the loader's tests: when loaded, it registers a class named after its own
// file ("Probe7.dylib" registers "Probe7"), so a test sees which copies were loaded.
#include <dlfcn.h>

#include <filesystem>

#include "platform/objc/nsobject.h"

namespace {
[[gnu::constructor]] void probeLoaded() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&probeLoaded), &info) || !info.dli_fname) return;
    objc::registerClass(std::filesystem::path(info.dli_fname).stem().string(),
                        NSObject::staticClass());
}
}  // namespace
