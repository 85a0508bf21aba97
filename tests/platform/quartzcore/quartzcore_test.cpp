/*
 * Checks that filters are made afresh by name and that a layer holds exactly the list last given
 * to it. The layer is mostly driven by messages, as outside code would do it, with direct calls
 * used to set up or to confirm the state.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSString.h"
#include "platform/quartzcore/CAFilter.h"
#include "platform/quartzcore/CALayer.h"

namespace {

using objc::Ref;
using objc::send;

TEST(CAFilter, EveryCallMakesANewFilterOfThatName) {
    Ref<CAFilter> first = CAFilter::filterWithName("colorInvert");
    Ref<CAFilter> second = CAFilter::filterWithName("colorInvert");
    ASSERT_TRUE(first && second);
    // Separate objects, so one layer's filter is not shared with whoever asks for the same name
    // next.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->name(), "colorInvert");
    EXPECT_EQ(CAFilter::filterWithName("gaussianBlur")->name(), "gaussianBlur");
    EXPECT_EQ(first->description(), "<CAFilter: colorInvert>");
}

TEST(CALayer, FiltersSetByMessageReplaceTheWholeList) {
    Ref<CALayer> layer = CALayer::layer();
    EXPECT_FALSE(send<Ref<objc::Object>>(layer, "filters")) << "a new layer has no filters";

    auto blur = CAFilter::filterWithName("gaussianBlur");
    auto invert = CAFilter::filterWithName("colorInvert");
    send<void>(layer, "setFilters:",
               NSArray::arrayWithObjects({Ref<objc::Object>(blur), Ref<objc::Object>(invert)}));
    ASSERT_EQ(layer->filters()->count(), 2u);

    // One filter after a list of two: appending would give three, so a count of 1 proves
    // replacement.
    send<void>(layer, "setFilters:", NSArray::arrayWithObject(invert));
    Ref<objc::Object> filters = send<Ref<objc::Object>>(layer, "filters");
    auto* list = objc::cast<NSArray>(filters.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1u);
    // Compares pointers: the layer hands back the very filter it was given.
    EXPECT_EQ(list->objectAtIndex(0), invert.get());
}

TEST(CALayer, NoneOrAnObjectThatIsNoListClearsTheFilters) {
    // Each pass starts from a layer that already has a filter, so an empty result means the given
    // value cleared it.
    for (Ref<objc::Object> given :
         {Ref<objc::Object>(), Ref<objc::Object>(NSString::string("x"))}) {
        Ref<CALayer> layer = CALayer::layer();
        layer->setFilters(NSArray::arrayWithObject(CAFilter::filterWithName("colorInvert")));
        send<void>(layer, "setFilters:", given.get());
        EXPECT_FALSE(layer->filters()) << objc::describe(given);
    }
}

}  // namespace
