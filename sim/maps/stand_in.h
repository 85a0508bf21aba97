// The common ground of the map toolkit stand-ins: each object records the calls made on it and
// describes the state they left, so a test or a tool sees what a map did without looking into
// whoever called it.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/objc/nsobject.h"

namespace sim::maps {

class StandIn : public objc::NSObject {
  public:
    using NSObject::NSObject;

    // The calls made on this object, oldest first, each as "selector" or "selector: argument".
    // Only the most recent kRecordedCalls are kept, so a long-running app stays small.
    std::vector<std::string> calls() const;
    static constexpr std::size_t kRecordedCalls = 256;

    // {"class": name, "calls": [...], ...what the class adds}: strings, numbers, booleans,
    // lists and dictionaries only, so it prints as JSON.
    objc::Ref<foundation::NSDictionary> state() const;

  protected:
    void record(std::string call) const;
    // Adds the class's own state; called with mutex() held.
    virtual void addState(foundation::NSMutableDictionary& state) const = 0;
    std::mutex& mutex() const { return mutex_; }

  private:
    mutable std::mutex mutex_;
    mutable std::deque<std::string> calls_;
};

// A runtime method of a stand-in. Remembering the implementation lets a tool tell whether the
// method that runs now is still the stand-in's own.
template <class R, class... Args>
void defineMethod(Class cls, std::string_view name, objc::TypedImp<R, Args...> imp);

// True when a message `selector` to an instance of the class no longer runs the stand-in's
// own implementation (someone replaced it); false for the stand-in's own, or for a class or
// selector that is no stand-in's.
bool isReplaced(std::string_view className, std::string_view selector);

// How a call's argument reads in the record.
std::string describeArgument(const objc::Object* object);
inline std::string describeArgument(BOOL value) {
    return value ? "YES" : "NO";
}

namespace detail {
void rememberOriginal(Class cls, SEL sel, objc::IMP imp);
}

template <class R, class... Args>
void defineMethod(Class cls, std::string_view name, objc::TypedImp<R, Args...> imp) {
    SEL sel = sel_registerName(name);
    if (objc::addMethod(cls, sel, imp))
        detail::rememberOriginal(cls, sel, reinterpret_cast<objc::IMP>(imp));
}

}  // namespace sim::maps
