/*
 * Implements an ordered list that retains its elements. Both factories here start from an empty
 * array and fill it through addObject, whose null check keeps nil out of objects_.
 */
#include "platform/foundation/NSArray.h"

namespace foundation {

Class NSArray::staticClass() {
    static Class cls =
        objc::registerClass("NSArray", NSObject::staticClass(), objc::factoryFor<NSArray>());
    return cls;
}

objc::Ref<NSArray> NSArray::arrayWithObject(id object) {
    auto list = array();
    list->addObject(object);
    return list;
}

objc::Ref<NSArray> NSArray::arrayWithObjects(std::vector<objc::Ref<objc::Object>> objects) {
    auto list = array();
    // Null entries are skipped, so the result can be shorter than the vector.
    for (auto& object : objects) list->addObject(object);
    return list;
}

void NSArray::addObject(id object) {
    if (object) objects_.push_back(objc::Ref<objc::Object>::retain(object));
}

std::string NSArray::description() const {
    std::string text = "(";
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // Two elements print as "(a, b)", an empty list as "()".
        text += i ? ", " : "";
        text += objc::describe(objects_[i]);
    }
    return text + ")";
}

bool NSArray::isEqual(const Object* other) const {
    auto* list = objc::cast<NSArray>(const_cast<Object*>(other));
    // Equal counts keep the indexing of the other list in bounds below.
    if (!list || list->count() != count()) return false;
    for (std::size_t i = 0; i < count(); ++i) {
        if (!objc::isEqual(objects_[i], list->objects_[i])) return false;
    }
    return true;
}

}  // namespace foundation
