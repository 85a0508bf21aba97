/*
 * Registers the class once and builds the shared query set on first use, as a bitset indexed by
 * ASCII code that characterIsMember then reads.
 */
#include "platform/foundation/NSCharacterSet.h"

#include <string_view>

namespace foundation {

Class NSCharacterSet::staticClass() {
    static Class cls = objc::registerClass("NSCharacterSet", NSObject::staticClass(),
                                           objc::factoryFor<NSCharacterSet>());
    return cls;
}

const NSCharacterSet& NSCharacterSet::URLQueryAllowedCharacterSet() {
    // Made once and never freed: callers keep references to it for the process's lifetime.
    static const NSCharacterSet* set = [] {
        auto* made = new NSCharacterSet;
        // The cast gives bitset::set an unsigned index. The bitset has 128 bits and set throws
        // std::out_of_range past them, so a character added here or to marks must be ASCII.
        for (char c = 'A'; c <= 'Z'; ++c) made->members_.set(static_cast<unsigned char>(c));
        for (char c = 'a'; c <= 'z'; ++c) made->members_.set(static_cast<unsigned char>(c));
        for (char c = '0'; c <= '9'; ++c) made->members_.set(static_cast<unsigned char>(c));
        constexpr std::string_view marks = "-._~!$&'()*+,;=:@/?";
        for (char c : marks) made->members_.set(static_cast<unsigned char>(c));
        return made;
    }();
    return *set;
}

}  // namespace foundation
