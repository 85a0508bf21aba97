#include "platform/foundation/NSBundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/device/device_root.h"

namespace foundation {

namespace {

// "/a/b/" and "/a/b" name one bundle; the root stays "/".
std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

}  // namespace

Class NSBundle::staticClass() {
    static Class cls =
        objc::registerClass("NSBundle", NSObject::staticClass(), objc::factoryFor<NSBundle>());
    return cls;
}

NSBundle* NSBundle::mainBundle() {
    // Made once and kept for the life of the process, as the device's main bundle is.
    static NSBundle* main = [] {
        const char* path = std::getenv(kMainBundleVariable);
        return path && *path ? bundleWithPath(path).leak() : nullptr;
    }();
    return main;
}

objc::Ref<NSBundle> NSBundle::bundleWithPath(std::string_view devicePath) {
    if (devicePath.empty() || devicePath.front() != '/') return nullptr;  // no device path
    std::string path = withoutTrailingSlashes(devicePath);
    // A folder's Info.plist read whole shows the folder is there (and its path a device path);
    // only without one is the folder looked at by itself.
    auto info = NSDictionary::dictionaryWithContentsOfFile(path + "/Info.plist");
    if (!info) {
        auto folder = device::hostPathText(devicePath);
        if (!folder) return nullptr;
        struct stat found {};
        if (::stat(folder->c_str(), &found) != 0 || !S_ISDIR(found.st_mode)) return nullptr;
        info = NSDictionary::dictionary();
    }
    auto bundle = objc::make<NSBundle>();
    bundle->path_ = std::move(path);
    bundle->info_ = std::move(info);
    return bundle;
}

NSString* NSBundle::bundleIdentifier() const {
    return objc::cast<NSString>(info_->objectForKey("CFBundleIdentifier"));
}

NSDictionary* NSBundle::infoDictionary() const {
    return info_.get();
}

std::string NSBundle::pathForResource(std::string_view name, std::string_view type) const {
    std::string resource = path_ + "/" + std::string(name);
    if (!type.empty()) resource += "." + std::string(type);
    auto file = device::hostPath(resource);
    std::error_code error;
    return file && std::filesystem::exists(*file, error) ? resource : std::string();
}

std::optional<std::string> NSBundle::executableHostPath() const {
    auto* name = objc::cast<NSString>(info_->objectForKey("CFBundleExecutable"));
    if (!name || name->utf8().empty()) return std::nullopt;
    return device::hostPathText(path_ + "/" + name->utf8());
}

bool NSBundle::isLoaded() const {
    if (handle_) return true;
    // Loaded by another bundle object of the same folder, or linked by the process itself.
    auto executable = executableHostPath();
    if (!executable) return false;
    void* loaded = ::dlopen(executable->c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!loaded) {
        ::dlerror();  // not loaded is an answer, not an error to leave behind
        return false;
    }
    // The probe's reference is kept, as load() keeps its own: a loaded bundle stays loaded.
    handle_ = loaded;
    return true;
}

bool NSBundle::load() {
    if (handle_) return true;
    auto executable = executableHostPath();
    if (!executable) return false;
    handle_ = ::dlopen(executable->c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle_) ::dlerror();  // silent, as on the device; clear the message for the next caller
    return handle_ != nullptr;
}

}  // namespace foundation
