/*
 * Installs replacements with MSHookMessageEx and checks which implementation each class runs
 * afterwards. A replacement reaches the code it displaced through an Imp slot that the
 * installation fills in; a send made from within a replacement goes through the class again and so
 * meets other replacements. The slots and counters are at file scope because the replacements are
 * plain functions and cannot capture anything.
 */
#include <gtest/gtest.h>

#include "platform/substrate/substrate.h"
#include "tests/platform/objc/test_classes.h"

namespace {

using objc::sel;
using objc::send;

int baseValue(id, SEL) {
    return 1;
}
int subValue(id, SEL) {
    return 2;
}

// Read each time hookedValue runs, so it must stay filled for as long as the replacement is
// installed.
substrate::Imp<int> previousValue;
int hookedValue(id self, SEL cmd) {
    return 100 + previousValue(self, cmd);
}

// One row of the table: who implements the selector before the hook, and what each class answers
// after it. The sibling shows whether a hook on one subclass leaks to another through the shared
// superclass.
struct HookCase {
    const char* name;
    bool withClass;
    bool superImplements;
    bool subImplements;
    int expectSub;      // what the hooked class answers afterwards
    int expectSuper;    // what its superclass answers afterwards
    int expectSibling;  // what another subclass of the superclass answers afterwards
    // Whether the slot holds an implementation afterwards, that is, whether a replacement was
    // installed.
    bool expectSlot;
};

class HookCases : public ::testing::TestWithParam<HookCase> {};

TEST_P(HookCases, ReplaceKeepsThePreviousImplementation) {
    const HookCase& c = GetParam();
    std::string prefix = std::string("Hook") + c.name;
    auto h = objc::testing::makeHierarchy(prefix);
    Class sibling = objc::registerClass(prefix + "Sibling", h.super);
    if (c.superImplements) objc::addMethod<int>(h.super, "value", baseValue);
    if (c.subImplements) objc::addMethod<int>(h.sub, "value", subValue);
    auto sub = objc::createInstance(h.sub);
    auto super = objc::createInstance(h.super);
    auto other = objc::createInstance(sibling);
    send<int>(sub, "value");  // fill the cache before the hook

    // The slot is shared by all cases, so what an earlier one left in it would hide that a later
    // one fills nothing.
    previousValue.raw().store(nullptr);
    MSHookMessageEx(c.withClass ? h.sub : nullptr, sel("value"), hookedValue, &previousValue);

    // Checked before the sends, although a wrong value does not stop them.
    EXPECT_EQ(static_cast<bool>(previousValue), c.expectSlot);
    EXPECT_EQ(send<int>(sub, "value"), c.expectSub);
    EXPECT_EQ(send<int>(super, "value"), c.expectSuper);
    EXPECT_EQ(send<int>(other, "value"), c.expectSibling);
}

// Inherits is the telling case: the hooked class answers 100 + 1 = 101 through the inherited code,
// while the superclass and the sibling stay at 1. With no class, or no implementation anywhere,
// nothing changes and the slot stays empty.
INSTANTIATE_TEST_SUITE_P(Substrate, HookCases,
                         ::testing::Values(
                             //       name         class  super  sub   sub   super sibling slot
                             HookCase{"NoClass", false, true, true, 2, 1, 1, false},
                             HookCase{"Implements", true, true, true, 102, 1, 1, true},
                             HookCase{"Inherits", true, true, false, 101, 1, 1, true},
                             HookCase{"Lacks", true, false, false, 0, 0, 0, false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Previous runs the saved implementation directly; Send goes through the class as it is now.
substrate::Imp<void, BOOL> previousSetFlag;
// Both slots must be filled before the first "refresh" is sent, as each replacement calls through
// its own.
substrate::Imp<void> previousRefresh;
int flagCalls = 0;
bool lastFlag = false;
int hookedFlagCalls = 0;

void setFlag(id, SEL, BOOL on) {
    ++flagCalls;
    lastFlag = on;
}
void refresh(id, SEL) {}
void hookedSetFlag(id self, SEL cmd, BOOL) {
    ++hookedFlagCalls;
    previousSetFlag(self, cmd, YES);
}
void hookedRefresh(id self, SEL cmd) {
    previousRefresh(self, cmd);
    send<void>(self, "setFlag:", NO);  // Send: reaches the replacement of setFlag:
}

// Sending "refresh" runs hookedRefresh, then the saved refresh, then a send of NO that enters
// hookedSetFlag, which passes YES to the saved setFlag. Each counter ends at 1; a saved
// implementation that led back into its replacement would never finish.
TEST(Substrate, PreviousNeverReentersAndSendReachesOtherReplacements) {
    auto h = objc::testing::makeHierarchy("PreviousSend");
    objc::addMethod<void, BOOL>(h.super, "setFlag:", setFlag);
    objc::addMethod<void>(h.super, "refresh", refresh);
    MSHookMessageEx(h.super, sel("setFlag:"), hookedSetFlag, &previousSetFlag);
    MSHookMessageEx(h.super, sel("refresh"), hookedRefresh, &previousRefresh);
    auto object = objc::createInstance(h.super);

    send<void>(object, "refresh");
    EXPECT_EQ(hookedFlagCalls, 1);
    EXPECT_EQ(flagCalls, 1);
    EXPECT_TRUE(lastFlag) << "the replacement turned NO into YES before calling previous";
}

// Every replacement needs a slot of its own: sharing one would make the second installation
// overwrite the way back to the first.
substrate::Imp<int> firstPrevious;
substrate::Imp<int> secondPrevious;
int firstHook(id self, SEL cmd) {
    return 10 + firstPrevious(self, cmd);
}
int secondHook(id self, SEL cmd) {
    return 1000 + secondPrevious(self, cmd);
}

// The last one installed runs first: 1000 + (10 + 1) = 1011, so secondPrevious holds firstHook and
// firstPrevious holds baseValue.
TEST(Substrate, ASecondReplacementChains) {
    auto h = objc::testing::makeHierarchy("Chain");
    objc::addMethod<int>(h.super, "value", baseValue);
    MSHookMessageEx(h.super, sel("value"), firstHook, &firstPrevious);
    MSHookMessageEx(h.super, sel("value"), secondHook, &secondPrevious);
    EXPECT_EQ(send<int>(objc::createInstance(h.super), "value"), 1011);
}

double wrongSignature(id, SEL) {
    return 0;
}
// Has the same signature as wrongSignature, so the only disagreement is with the int method
// already on the class.
substrate::Imp<double> wrongSlot;

TEST(SubstrateDeathTest, AReplacementWithAnotherSignatureStopsTheProcess) {
    auto h = objc::testing::makeHierarchy("HookMismatch");
    objc::addMethod<int>(h.super, "value", baseValue);
    EXPECT_DEATH(MSHookMessageEx(h.super, sel("value"), wrongSignature, &wrongSlot),
                 "HookMismatchSuper value.*double.*int");
}

}  // namespace
