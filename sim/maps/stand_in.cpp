#include "sim/maps/stand_in.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"

namespace sim::maps {

namespace {
struct Originals {
    std::mutex mutex;
    std::map<std::pair<Class, SEL>, objc::IMP> byMethod;
};
Originals& originals() {
    static auto* instance = new Originals;  // lives as long as the classes it describes
    return *instance;
}
}  // namespace

void detail::rememberOriginal(Class cls, SEL sel, objc::IMP imp) {
    std::lock_guard lock(originals().mutex);
    originals().byMethod[{cls, sel}] = imp;
}

bool isReplaced(std::string_view className, std::string_view selector) {
    Class cls = objc_getClass(className);
    SEL sel = sel_registerName(selector);
    objc::IMP original = nullptr;
    {
        std::lock_guard lock(originals().mutex);
        auto it = originals().byMethod.find({cls, sel});
        // The key is the exact class and selector, so a method that was not added through
        // defineMethod answers false.
        if (it == originals().byMethod.end()) return false;
        original = it->second;
    }
    const objc::Method* method = objc::lookupMethod(cls, sel);
    // A remembered method that can no longer be found also counts as replaced.
    return !method || method->imp.load(std::memory_order_acquire) != original;
}

std::string describeArgument(const objc::Object* object) {
    return objc::describe(object);
}

std::vector<std::string> StandIn::calls() const {
    std::lock_guard lock(mutex_);
    return {calls_.begin(), calls_.end()};
}

void StandIn::record(std::string call) const {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    // The 257th call makes the size 257, so the oldest entry goes and 256 remain.
    if (calls_.size() > kRecordedCalls) calls_.pop_front();
}

objc::Ref<foundation::NSDictionary> StandIn::state() const {
    auto state = foundation::NSMutableDictionary::dictionary();
    state->setObject(NSString::string(objc::className(isa())), "class");
    std::lock_guard lock(mutex_);
    auto calls = foundation::NSArray::array();
    for (const auto& call : calls_) calls->addObject(NSString::string(call));
    state->setObject(calls, "calls");
    // Runs under the lock taken above, so an override must not call record(), calls() or locked()
    // on this object.
    addState(*state);
    return state;
}

}  // namespace sim::maps
