// NSBundle: a folder on the device with an Info.plist, and possibly an executable to load.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

namespace foundation {

// The environment variable that names the running app's bundle (a device path); the simulated
// device sets it when it starts an app.
inline constexpr char kMainBundleVariable[] = "DUSKVEIL_MAIN_BUNDLE";

class NSBundle : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSBundle(Class cls = staticClass()) : NSObject(cls) {}

    // The bundle of the running app: the device path in kMainBundleVariable. None for a
    // process without one.
    static NSBundle* mainBundle();
    // The bundle at a device path, or none when there is no folder there.
    static objc::Ref<NSBundle> bundleWithPath(std::string_view devicePath);

    const std::string& bundlePath() const noexcept { return path_; }  // a device path
    NSString* bundleIdentifier() const;                               // none without one
    NSDictionary* infoDictionary() const;  // never none: empty without Info.plist
    // The device path of a resource of the bundle, "<bundle>/<name>.<type>", or "" when absent.
    std::string pathForResource(std::string_view name, std::string_view type) const;

    bool isLoaded() const;
    // dlopen of the executable that Info.plist names (CFBundleExecutable); silent on failure;
    // loading twice is harmless. True when the bundle is loaded afterwards.
    bool load();

  private:
    std::optional<std::string> executableHostPath() const;

    std::string path_;
    objc::Ref<NSDictionary> info_;
    // Owned by the dynamic loader for the process's lifetime; isLoaded() keeps the handle its
    // probe finds.
    mutable void* handle_ = nullptr;
};

}  // namespace foundation

using foundation::NSBundle;
