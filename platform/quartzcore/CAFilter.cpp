/*
 * Registers the filter class with the runtime once, on first use, and makes filter objects whose
 * only state is their own copy of the name.
 */
#include "platform/quartzcore/CAFilter.h"

namespace quartzcore {

Class CAFilter::staticClass() {
    static Class cls =
        objc::registerClass("CAFilter", NSObject::staticClass(), objc::factoryFor<CAFilter>());
    return cls;
}

objc::Ref<CAFilter> CAFilter::filterWithName(std::string_view name) {
    auto filter = objc::make<CAFilter>();
    filter->name_ = std::string(name);
    return filter;
}

std::string CAFilter::description() const {
    return "<CAFilter: " + name_ + ">";
}

}  // namespace quartzcore
