/*
 * Keeps the application object and its windows, and hands URLs to the device's apps. Both runtime
 * open calls end in handOver, which checks the scheme with deviceHandlesScheme, logs the URL and
 * then tells the observer. sharedApplication picks the object's class from the system version and
 * makes a new object when the device root changes. One process-wide mutex guards the current
 * object and the observer, while each application object has its own mutex for its window list.
 */
#include "platform/uikit/UIApplication.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIWindow.h"
#include "support/file_descriptor.h"

namespace uikit {

namespace {

// The mutex guards all the other members. The current pointer owns nothing itself; the reference
// in the list of made objects keeps its target alive.
struct SharedState {
    std::mutex mutex;
    std::filesystem::path root;  // the root the current object was made for
    UIApplication* current = nullptr;
    std::vector<objc::Ref<UIApplication>> made;  // kept: callers may hold the earlier ones
    UIApplication::OpenedURLObserver observer;
};

// With no destructor run at exit, code that runs late in shutdown can still lock the mutex.
SharedState& shared() {
    static auto* state = new SharedState;  // never freed, like the application object
    return *state;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because tolower is undefined for negative char values, which bytes
        // above 127 can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Whether the Info.plist of an installed app lists `scheme` under CFBundleURLTypes.
bool appDeclaresScheme(const NSDictionary* info, std::string_view scheme) {
    auto* types = objc::cast<NSArray>(info->objectForKey("CFBundleURLTypes"));
    if (!types) return false;
    for (const auto& type : types->objects()) {
        auto* entry = objc::cast<NSDictionary>(type.get());
        auto* schemes =
            entry ? objc::cast<NSArray>(entry->objectForKey("CFBundleURLSchemes")) : nullptr;
        // A malformed entry is skipped rather than ending the search, so valid entries after it
        // still count.
        if (!schemes) continue;
        for (const auto& listed : schemes->objects()) {
            auto* text = objc::cast<NSString>(listed.get());
            if (text && equalIgnoringCase(text->utf8(), scheme)) return true;
        }
    }
    return false;
}

// Appends one line to the opened-URL log; O_APPEND keeps lines of several processes whole.
void appendToLog(const std::string& url) {
    auto path = device::hostPath(kOpenedURLLog);
    if (!path) return;
    std::error_code ignored;
    // An error here needs no handling of its own: if the folder is still missing, the open below
    // fails and the line is dropped.
    std::filesystem::create_directories(path->parent_path(), ignored);
    support::FileDescriptor logFile(
        ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!logFile) return;
    // One write: O_APPEND puts it whole at the end, between other processes' lines.
    const std::string line = url + "\n";
    [[maybe_unused]] ssize_t written = ::write(logFile.get(), line.data(), line.size());
}

// True means that the scheme is handled, not that the log line was written: a failed log changes
// neither the answer nor the call to the observer.
bool handOver(id url) {
    auto* target = objc::cast<NSURL>(url);
    if (!target || !UIApplication::deviceHandlesScheme(target->scheme())) return false;
    appendToLog(target->absoluteString());
    UIApplication::OpenedURLObserver observer;
    {
        // The observer is copied under the lock and called outside it, so it may itself call
        // setOpenedURLObserver without deadlock. A call already under way can therefore still
        // reach an observer that was just replaced.
        std::lock_guard lock(shared().mutex);
        observer = shared().observer;
    }
    if (observer) observer(target->absoluteString());
    return true;
}

BOOL canOpenURLImp(id, SEL, id url) {
    auto* target = objc::cast<NSURL>(url);
    return target && UIApplication::deviceHandlesScheme(target->scheme());
}

BOOL openURLImp(id, SEL, id url) {
    return handOver(url);
}

// Options are not read and no completion is called back: this device's apps take every URL
// they are handed.
void openURLOptionsImp(id, SEL, id url, id, id) {
    handOver(url);
}

// Reads the leading digits only: "9.3.5" gives 9, "10.3" gives 10, and text without a leading
// digit gives 0.
int majorVersion(const std::string& version) {
    int major = 0;
    for (char c : version) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        major = major * 10 + (c - '0');
        // Stopping above 1000 keeps the value at 10009 or less, so a long run of digits cannot
        // overflow the int.
        if (major > 1000) break;
    }
    return major;
}

}  // namespace

Class UIApplication::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("UIApplication", NSObject::staticClass(),
                                      objc::factoryFor<UIApplication>());
        objc::addMethod<BOOL, id>(c, "canOpenURL:", canOpenURLImp);
        objc::addMethod<BOOL, id>(c, "openURL:", openURLImp);
        return c;
    }();
    return cls;
}

Class UIApplication::modernClass() {
    static Class cls = [] {
        // Calling staticClass() here registers the parent first; the two older URL methods are
        // inherited from it.
        Class c = objc::registerClass("UIApplication10", staticClass());
        objc::addMethod<void, id, id, id>(c,
                                          "openURL:options:completionHandler:", openURLOptionsImp);
        return c;
    }();
    return cls;
}

UIApplication* UIApplication::sharedApplication() {
    SharedState& state = shared();
    const std::filesystem::path root = device::root();
    std::lock_guard lock(state.mutex);
    // Only the latest root is remembered, so returning to an earlier one makes another object. The
    // version is read only at this point: editing the plist under the same root does not change
    // the class of the existing object.
    if (!state.current || state.root != root) {
        const bool modern = majorVersion(systemVersion()) >= 10;
        auto made = objc::make<UIApplication>(modern ? modernClass() : staticClass());
        // The raw pointer must be taken before the reference is moved into the list below.
        state.current = made.get();
        state.root = root;
        state.made.push_back(std::move(made));
    }
    return state.current;
}

std::string UIApplication::systemVersion() {
    auto plist = NSDictionary::dictionaryWithContentsOfFile(kSystemVersionPlist);
    auto* version = plist ? objc::cast<NSString>(plist->objectForKey("ProductVersion")) : nullptr;
    // A version that does not start with its major number says nothing: the modern default.
    if (!version || version->utf8().empty() ||
        !std::isdigit(static_cast<unsigned char>(version->utf8()[0]))) {
        return std::string(kModernSystemVersion);
    }
    return version->utf8();
}

bool UIApplication::deviceHandlesScheme(std::string_view scheme) {
    // An empty scheme is refused first, or an app that lists an empty string would match it.
    if (scheme.empty()) return false;
    for (std::string_view own : {"mailto", "http", "https"}) {
        if (equalIgnoringCase(scheme, own)) return true;
    }
    auto applications = device::hostPath("/Applications");
    if (!applications) return false;
    std::error_code error;
    std::filesystem::directory_iterator app(*applications, error);
    // Advancing with increment(error) ends the search on a read error instead of throwing. Each
    // call reads the plists afresh, so an app added later is found without a restart.
    for (; !error && app != std::filesystem::directory_iterator(); app.increment(error)) {
        if (app->path().extension() != ".app") continue;
        const std::string info = "/Applications/" + app->path().filename().string() + "/Info.plist";
        auto plist = NSDictionary::dictionaryWithContentsOfFile(info);
        if (plist && appDeclaresScheme(plist, scheme)) return true;
    }
    return false;
}

void UIApplication::setOpenedURLObserver(OpenedURLObserver observer) {
    std::lock_guard lock(shared().mutex);
    shared().observer = std::move(observer);
}

objc::Ref<NSArray> UIApplication::windows() const {
    std::lock_guard lock(mutex_);
    // addWindow changes the member array in place, so returning that array itself would let
    // callers read it outside the lock.
    return NSArray::arrayWithObjects(windows_->objects());
}

void UIApplication::addWindow(UIWindow* window) {
    if (!window) return;
    std::lock_guard lock(mutex_);
    const auto& shown = windows_->objects();
    // Windows are compared by address, so showing one again keeps its first position.
    const bool already =
        std::any_of(shown.begin(), shown.end(), [&](const auto& w) { return w.get() == window; });
    if (!already) windows_->addObject(window);
}

void UIApplication::removeWindow(UIWindow* window) {
    std::lock_guard lock(mutex_);
    // The remaining windows are copied in order into a new array; a null or unknown window leaves
    // the same contents.
    std::vector<objc::Ref<objc::Object>> kept;
    for (const auto& w : windows_->objects())
        if (w.get() != window) kept.push_back(w);
    windows_ = NSArray::arrayWithObjects(std::move(kept));
}

}  // namespace uikit
