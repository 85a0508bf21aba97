// CALayer: the layer behind a view. Of its properties only the filters exist here: the list
// of filters applied when the layer is drawn.
//
// The runtime sees `filters` (an NSArray, or none when none were set) and `setFilters:`, so
// code that holds a layer only as `id` reaches them by message. A layer may be used from
// several threads at once.
#pragma once

#include <mutex>

#include "platform/foundation/NSArray.h"
#include "platform/objc/nsobject.h"

namespace quartzcore {

class CALayer : public objc::NSObject {
  public:
    static Class staticClass();
    explicit CALayer(Class cls = staticClass()) : NSObject(cls) {}

    static objc::Ref<CALayer> layer() { return objc::make<CALayer>(); }

    // The list set last, or none before any was set. The layer keeps the list it was given.
    objc::Ref<foundation::NSArray> filters() const;
    // Replaces the whole list; none (or an object that is not a list) clears it.
    void setFilters(id filters);

  private:
    mutable std::mutex mutex_;
    objc::Ref<foundation::NSArray> filters_;
};

}  // namespace quartzcore

using quartzcore::CALayer;
