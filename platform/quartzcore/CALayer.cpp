/*
 * Gives C++ callers and message senders the same filter list: the two runtime methods forward to
 * the C++ accessors, which share one reference guarded by the layer's mutex.
 */
#include "platform/quartzcore/CALayer.h"

namespace quartzcore {

namespace {
objc::Ref<objc::Object> filtersImp(id self, SEL) {
    return static_cast<CALayer*>(self)->filters();
}
void setFiltersImp(id self, SEL, id filters) {
    static_cast<CALayer*>(self)->setFilters(filters);
}
}  // namespace

Class CALayer::staticClass() {
    static Class cls = [] {
        Class c =
            objc::registerClass("CALayer", NSObject::staticClass(), objc::factoryFor<CALayer>());
        objc::addMethod<objc::Ref<objc::Object>>(c, "filters", filtersImp);
        objc::addMethod<void, id>(c, "setFilters:", setFiltersImp);
        return c;
    }();
    return cls;
}

objc::Ref<foundation::NSArray> CALayer::filters() const {
    std::lock_guard lock(mutex_);
    return filters_;
}

void CALayer::setFilters(id filters) {
    // Casting and retaining come before the lock, so the mutex is held only while the member is
    // replaced.
    auto list = objc::Ref<foundation::NSArray>::retain(objc::cast<foundation::NSArray>(filters));
    std::lock_guard lock(mutex_);
    filters_ = std::move(list);
}

}  // namespace quartzcore
