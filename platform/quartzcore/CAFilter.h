// CAFilter: a layer filter known by its name ("colorInvert", ...). What a filter does to the
// layer's drawing belongs to whoever draws the layer; the filter itself is only its name.
#pragma once

#include <string>
#include <string_view>

#include "platform/objc/nsobject.h"

namespace quartzcore {

class CAFilter : public objc::NSObject {
  public:
    static Class staticClass();
    explicit CAFilter(Class cls = staticClass()) : NSObject(cls) {}

    // A new filter of that name (filterWithName:); every call makes a new object.
    static objc::Ref<CAFilter> filterWithName(std::string_view name);

    const std::string& name() const noexcept { return name_; }

    std::string description() const override;

  private:
    std::string name_;
};

}  // namespace quartzcore

using quartzcore::CAFilter;
