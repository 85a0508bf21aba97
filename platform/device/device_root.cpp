#include "platform/device/device_root.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace device {

namespace {

struct RootState {
    std::mutex mutex;
    std::optional<std::filesystem::path> chosen;
    std::string chosenText;  // chosen's text, kept beside it for hostPathText
};

RootState& state() {
    static auto* instance = new RootState;
    return *instance;
}

// The root to use for `candidate`, absolute and normal; throws RootRefused for a refused one.
std::filesystem::path usableRoot(const std::filesystem::path& candidate) {
    if (std::optional<std::string> why = rootRefusal(candidate)) throw RootRefused(*why);
    return std::filesystem::absolute(candidate).lexically_normal();
}

}  // namespace

std::filesystem::path defaultRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "duskveil" / "device";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / "duskveil" /
           "device";
}

namespace {

// Chooses the root on first use. Call with the state's lock held.
void chooseLocked(RootState& s) {
    if (s.chosen) return;
    const char* env = std::getenv("DUSKVEIL_ROOT");
    s.chosen = usableRoot(env && *env ? std::filesystem::path(env) : defaultRoot());
    s.chosenText = s.chosen->native();
}

// A device path's path beneath the root, the device's own link read as what it links to.
std::string beneathRoot(std::string_view devicePath) {
    std::string relative(devicePath.substr(1));
    // The device's own link, the one a device path may pass through.
    constexpr std::string_view kUser = "User";
    if (relative == kUser || (relative.starts_with(kUser) && relative[kUser.size()] == '/'))
        relative = "var/mobile" + relative.substr(kUser.size());
    return relative;
}

}  // namespace

std::string rootText() {
    RootState& s = state();
    std::lock_guard lock(s.mutex);
    chooseLocked(s);
    return s.chosenText;
}

std::filesystem::path root() {
    RootState& s = state();
    std::lock_guard lock(s.mutex);
    chooseLocked(s);
    return *s.chosen;
}

void setRoot(const std::filesystem::path& root) {
    RootState& s = state();
    std::lock_guard lock(s.mutex);
    s.chosen = usableRoot(root);
    s.chosenText = s.chosen->native();
    ::setenv("DUSKVEIL_ROOT", s.chosen->c_str(), 1);
}

std::optional<std::filesystem::path> hostPath(std::string_view devicePath) {
    // Joined as text and made a path once: appending one component at a time to a path
    // splits it anew each time.
    std::optional<std::string> host = hostPathText(devicePath);
    if (!host) return std::nullopt;
    return std::filesystem::path(std::move(*host));
}

std::optional<std::string> hostPathText(std::string_view devicePath) {
    if (devicePath.empty() || devicePath.front() != '/') return std::nullopt;
    std::string host;
    {
        // One allocation: the root's text copied into room for the whole path.
        RootState& s = state();
        std::lock_guard lock(s.mutex);
        chooseLocked(s);
        host.reserve(s.chosenText.size() + devicePath.size() + 1);
        host = s.chosenText;
    }
    const auto separate = [&host] {
        if (host.empty() || host.back() != '/') host += '/';
    };
    bool joined = false;
    std::size_t start = 1;
    while (start <= devicePath.size()) {
        std::size_t end = devicePath.find('/', start);
        if (end == std::string_view::npos) end = devicePath.size();
        std::string_view part = devicePath.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            separate();
            host += part;
            joined = true;
        }
        start = end + 1;
    }
    if (!joined) separate();  // the root itself, as root() / "" spells it
    return host;
}

support::Result<support::FileDescriptor> openOnDevice(std::string_view devicePath,
                                                      const support::BeneathOpen& how) {
    if (devicePath.empty() || devicePath.front() != '/')
        return support::failure(std::string(devicePath) + ": not a device path");
    return support::openBeneath(root(), beneathRoot(devicePath), how);
}

BeneathPlace placeBeneathRoot(const std::filesystem::path& hostPath) {
    const std::filesystem::path base = root();
    const std::filesystem::path normal = hostPath.lexically_normal();
    const std::filesystem::path relative = normal.lexically_relative(base);
    if (!relative.empty() && *relative.begin() != "..")
        return {base, beneathRoot("/" + (relative == "." ? std::string() : relative.string()))};
    std::filesystem::path own = normal;
    if (!own.has_filename()) own = own.parent_path();  // a trailing "/"
    return {own.parent_path(), own.filename().string()};
}

}  // namespace device
