// The hook table as data, and its installation on tables of the test's own.
#include <gtest/gtest.h>

#include "injector/Duskveil.h"
#include "tests/platform/objc/test_classes.h"

namespace {

using duskveil::hook;
using duskveil::HookEntry;
using objc::send;

// Two lists are collected in one pass: the classes as runs and the selectors one per entry, so
// that a moved entry shows up in at least one of them.
TEST(HookTable, HoldsTheEighteenEntriesGroupedByClassInTheirOrder) {
    std::vector<std::string> classes;
    std::vector<std::string> selectors;
    for (const HookEntry& entry : duskveil::hookTable()) {
        // A name is added only when it differs from the last one added, so a class whose entries
        // were split into two runs would appear twice and fail the comparison.
        if (classes.empty() || classes.back() != entry.className)
            classes.push_back(entry.className);
        selectors.push_back(entry.selector);
    }
    EXPECT_EQ(classes,
              (std::vector<std::string>{"GMSMapView", "HSIMapView", "PXPlacesMapView", "MKMapView",
                                        "MGLMapView", "TACitymapsMapView",
                                        "AZVectorMapViewController", "GMSTilesEntityProvider"}))
        << "each class stands together, once";
    EXPECT_EQ(selectors, (std::vector<std::string>{
                             "willMoveToSuperview:", "mapStyle", "setMapStyle:", "mapScheme",
                             "setMapScheme:", "layoutSubviews", "_showsNightMode", "showsNightMode",
                             "_setShowsNightMode:", "layoutSubviews", "_showsNightMode",
                             "showsNightMode", "_setShowsNightMode:", "styleURL", "setStyleURL:",
                             "layoutSubviews", "viewDidLoad", "updateGlobalMapStyle"}));
    // The set collapses equal addresses. Two entries sharing a slot would leave 17 and overwrite
    // each other's previous implementation.
    std::set<const void*> slots;
    for (const HookEntry& entry : duskveil::hookTable()) slots.insert(entry.slot);
    EXPECT_EQ(slots.size(), 18u) << "every entry has a slot of its own";
}

int original(id, SEL) {
    return 1;
}
// The replacements are plain functions with no context argument, so each reaches its previous
// implementation through a slot at namespace scope.
substrate::Imp<int> previousOfPresent;
substrate::Imp<int> previousOfAbsent;
substrate::Imp<int> previousOfLacking;
int replacedPresent(id self, SEL cmd) {
    return 10 + previousOfPresent(self, cmd);
}
int replacedAbsent(id self, SEL cmd) {
    return 20 + previousOfAbsent(self, cmd);
}
int replacedLacking(id self, SEL cmd) {
    return 30 + previousOfLacking(self, cmd);
}

TEST(HookTable, InstallationSkipsWhatIsMissingAndInstallsTheRest) {
    auto h = objc::testing::makeHierarchy("TableInstall");
    objc::addMethod<int>(h.super, "value", original);
    auto instance = objc::createInstance(h.sub);
    // The two entries that cannot be installed come first, so the last one is reached only if
    // installation carries on past a missing class and a missing method.
    const HookEntry table[] = {
        hook("TableInstallNoSuchClass", "value", replacedAbsent, previousOfAbsent),
        hook("TableInstallSub", "missing", replacedLacking, previousOfLacking),
        hook("TableInstallSub", "value", replacedPresent, previousOfPresent),
    };
    duskveil::installHookTable(table);
    EXPECT_FALSE(previousOfAbsent) << "no class: the slot stays empty";
    EXPECT_FALSE(previousOfLacking) << "no such method: the slot stays empty";
    ASSERT_TRUE(previousOfPresent);
    // The method was added to the superclass only, so the slot holds the inherited original: 10 +
    // 1 = 11. The superclass still answering 1 shows that the replacement went onto the subclass
    // alone.
    EXPECT_EQ(send<int>(instance, "value"), 11);
    EXPECT_EQ(send<int>(objc::createInstance(h.super), "value"), 1)
        << "the superclass keeps its own";
}

TEST(HookTable, AnEmptyTableChangesNothing) {
    auto h = objc::testing::makeHierarchy("TableEmpty");
    objc::addMethod<int>(h.super, "value", original);
    duskveil::installHookTable({});
    EXPECT_EQ(send<int>(objc::createInstance(h.sub), "value"), 1);
}

}  // namespace
