/*
 * Checks class registration, selector interning, method lookup, reference counts and the signature
 * check by running real sends. Most tests build a three-class chain under a prefix of their own,
 * add plain functions as methods and compare what the sends return. The prefix must differ between
 * tests, because registering a name a second time hands back the existing class together with the
 * methods it has gathered.
 */
#include <gtest/gtest.h>

#include "platform/objc/nsobject.h"
#include "tests/platform/objc/test_classes.h"

namespace {

using objc::sel;
using objc::send;

int answer(id, SEL) {
    return 42;
}
int answerOverride(id, SEL) {
    return 7;
}
int twice(id, SEL, int value) {
    return value * 2;
}
id itself(id self, SEL) {
    return self;
}

TEST(ObjcRuntime, ClassesAreFoundByExactName) {
    auto h = objc::testing::makeHierarchy("Lookup");
    EXPECT_EQ(objc_getClass("LookupSuper"), h.super);
    EXPECT_EQ(objc_getClass("LookupSub2"), h.sub2);
    EXPECT_EQ(objc_getClass("lookupsuper"), nullptr);
    EXPECT_EQ(objc_getClass("NoSuchClass"), nullptr);
    EXPECT_EQ(objc::superclassOf(h.sub2), h.sub);
    EXPECT_STREQ(class_getName(h.sub), "LookupSub");
    EXPECT_EQ(objc::registerClass("LookupSuper", nullptr), h.super)
        << "a second registration answers the first";
}

TEST(ObjcRuntime, SelectorsAreInternedAndComparedByIdentity) {
    // The name is assembled at run time so that its characters sit in another buffer than the
    // literal's; equal selectors then show that interning goes by content, not by address.
    std::string name = "layout";
    name += "Subviews";
    EXPECT_EQ(sel_registerName(name), sel_registerName("layoutSubviews"));
    EXPECT_NE(sel_registerName("layoutSubviews"), sel_registerName("layoutsubviews"));
    EXPECT_STREQ(sel_getName(sel("mapStyle")), "mapStyle");
}

TEST(ObjcRuntime, InheritanceAndOverridingRunTwiceThroughTheCache) {
    auto h = objc::testing::makeHierarchy("Inherit");
    // Only the two ends of the chain implement the selector: the middle class has to reach 42
    // through its superclass, while the lowest one stops at its own 7.
    objc::addMethod<int>(h.super, "answer", answer);
    objc::addMethod<int>(h.sub2, "answer", answerOverride);
    auto super = objc::createInstance(h.super);
    auto sub = objc::createInstance(h.sub);
    auto sub2 = objc::createInstance(h.sub2);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass is a cache hit
        EXPECT_EQ(send<int>(super, "answer"), 42);
        EXPECT_EQ(send<int>(sub, "answer"), 42);
        EXPECT_EQ(send<int>(sub2, "answer"), 7);
    }
    EXPECT_EQ(sub->isa(), h.sub)
        << "a subclass without a factory of its own still gets its own class";
}

TEST(ObjcRuntime, AddingAMethodLaterFlushesSubclassCaches) {
    auto h = objc::testing::makeHierarchy("Flush");
    auto sub2 = objc::createInstance(h.sub2);
    // Sending before the method exists gives the caches a chance to remember the miss. If that
    // entry outlived the addMethod on the superclass, the next send would still answer 0.
    EXPECT_EQ(send<int>(sub2, "answer"), 0) << "not implemented yet";
    objc::addMethod<int>(h.super, "answer", answer);
    EXPECT_EQ(send<int>(sub2, "answer"), 42);
    EXPECT_FALSE(objc::addMethod<int>(h.super, "answer", answerOverride))
        << "the class has its own already";
}

TEST(ObjcRuntime, RespondsToSelectorSeesInheritedMethodsOnly) {
    auto h = objc::testing::makeHierarchy("Responds");
    // The method sits on the middle class, so the class below it responds and the class above it
    // does not: lookup goes up the chain, never down.
    objc::addMethod<int>(h.sub, "answer", answer);
    auto sub2 = objc::createInstance(h.sub2);
    auto super = objc::createInstance(h.super);
    EXPECT_TRUE(class_respondsToSelector(h.sub2, sel("answer")));
    EXPECT_FALSE(class_respondsToSelector(h.super, sel("answer")));
    EXPECT_TRUE(send<BOOL>(sub2, "respondsToSelector:", sel("answer")));
    EXPECT_FALSE(send<BOOL>(super, "respondsToSelector:", sel("answer")));
    EXPECT_FALSE(send<BOOL>(sub2, "respondsToSelector:", sel("neverDefined")));
    EXPECT_FALSE(objc::respondsToSelector(nil, sel("answer")));
}

TEST(ObjcRuntime, MessagesToNoneAndUnrecognisedSelectorsAnswerZero) {
    auto h = objc::testing::makeHierarchy("Zero");
    objc::addMethod<int, int>(h.super, "twice:", twice);
    objc::addMethod<id>(h.super, "itself", itself);
    auto object = objc::createInstance(h.super);
    // Without a receiver the answer is the zero of the return type, even though the selector is
    // implemented; the same 4 sent to a real object gives 8.
    EXPECT_EQ(send<int>(nil, "twice:", 4), 0);
    EXPECT_EQ(send<id>(nil, "itself"), nil);
    EXPECT_EQ(send<int>(object, "twice:", 4), 8);
    EXPECT_EQ(send<id>(object, "itself"), object.get());
    EXPECT_EQ(send<int>(object, "unknownSelector"), 0);
    EXPECT_EQ(send<int>(object, "unknownSelector"), 0) << "the negative entry is cached";
    send<void>(object, "unknownVoidSelector", YES);
}

TEST(ObjcRuntime, ObjectsAreReferenceCounted) {
    auto object = objc::make<NSObject>();
    EXPECT_EQ(object->retainCount(), 1u);
    {
        // Copying the Ref takes a reference and leaving the scope gives it back, so the count goes
        // 1, 2, 1.
        auto second = object;
        EXPECT_EQ(object->retainCount(), 2u);
    }
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_TRUE(objc::isKindOf(object, NSObject::staticClass()));
    EXPECT_EQ(objc::cast<NSObject>(nil), nullptr);
}

TEST(ObjcRuntimeDeathTest, ASendWithAnotherSignatureStopsTheProcess) {
    auto h = objc::testing::makeHierarchy("Mismatch");
    objc::addMethod<int, int>(h.super, "twice:", twice);
    auto object = objc::createInstance(h.super);
    // The literal 2.5 makes the send ask for a method taking double, while the stored one takes
    // int. The pattern expects the class, the selector and both signatures, the sender's first.
    // The statement dies in a child process, so the remaining tests still run.
    EXPECT_DEATH(send<int>(object, "twice:", 2.5),
                 "MismatchSuper twice:.*signature int \\(\\*\\)\\(objc::Object\\*, objc::Selector "
                 "const\\*, double\\).*"
                 "int \\(\\*\\)\\(objc::Object\\*, objc::Selector const\\*, int\\)");
}

}  // namespace
