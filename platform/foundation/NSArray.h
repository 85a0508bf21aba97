// NSArray: an ordered list of objects (none is not an element).
#pragma once

#include <vector>

#include "platform/objc/nsobject.h"

namespace foundation {

class NSArray : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSArray(Class cls = staticClass()) : NSObject(cls) {}

    static objc::Ref<NSArray> array() { return objc::make<NSArray>(); }
    static objc::Ref<NSArray> arrayWithObject(id object);
    static objc::Ref<NSArray> arrayWithObjects(std::vector<objc::Ref<objc::Object>> objects);

    std::size_t count() const noexcept { return objects_.size(); }
    // The object at index, or none past the end.
    id objectAtIndex(std::size_t index) const noexcept {
        return index < objects_.size() ? objects_[index].get() : nil;
    }
    const std::vector<objc::Ref<objc::Object>>& objects() const noexcept { return objects_; }
    void addObject(id object);

    std::string description() const override;
    bool isEqual(const Object* other) const override;

  private:
    std::vector<objc::Ref<objc::Object>> objects_;
};

}  // namespace foundation

using foundation::NSArray;
