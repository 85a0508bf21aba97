/*
 * Feeds property lists built in memory to specifiersFromResource and checks the outcome: either a
 * title with one specifier per item, or an error text with no rows at all. The small builders
 * below make the items, the page dictionary around them and the lookup of a row in the result. The
 * later tests go on to the page controller: they send a row's getter and setter to its target, as
 * the Settings app does, and try a load that has no bundle. Page classes are registered under
 * names of their own, since the registry outlives a single test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/preferences/PSListController.h"
#include "platform/preferences/specifier_list.h"

namespace {

using objc::Ref;
using preferences::specifiersFromResource;

// Builds one item of the "items" array. Values are plain object references, so a test can put a
// number or an array where a string belongs.
Ref<NSMutableDictionary> entry(
    std::initializer_list<std::pair<const char*, Ref<objc::Object>>> properties) {
    auto made = NSMutableDictionary::dictionary();
    for (const auto& [key, value] : properties) made->setObject(value, key);
    return made;
}
Ref<objc::Object> text(const char* value) {
    return NSString::string(value);
}

// Wraps the items in a page that has a valid title and a valid array, so whatever goes wrong in a
// test comes from the items themselves.
Ref<NSDictionary> resource(std::vector<Ref<objc::Object>> items, const char* title = "Page") {
    auto made = NSMutableDictionary::dictionary();
    made->setObject(NSString::string(title), "title");
    made->setObject(NSArray::arrayWithObjects(std::move(items)), "items");
    return made;
}

// The result is a bare pointer to a row held by the list, so the list must stay alive while it is
// used. It is null when the element is not a PSSpecifier. Callers must first know that
// list.specifiers is set, as it is dereferenced here unchecked.
PSSpecifier* at(const preferences::SpecifierList& list, std::size_t index) {
    return objc::cast<PSSpecifier>(list.specifiers->objectAtIndex(index));
}

TEST(SpecifierList, EveryCellKindBecomesASpecifierWithItsProperties) {
    // Registered before the resource is read, because the link row names this class and a detail
    // class that is not loaded makes the whole page fail.
    Class detail = objc::registerClass("SpecifierListDetailPage", PSListController::staticClass());
    auto target = objc::make<PSListController>();
    auto list = specifiersFromResource(
        resource(
            {
                entry({{"cell", text("PSGroupCell")}, {"label", text("Night mode")}}),
                entry({{"cell", text("PSSwitchCell")},
                       {"label", text("Enabled")},
                       {"key", text("enabled")},
                       {"defaults", text("com.example.prefs")},
                       {"default", NSNumber::numberWithBool(true)},
                       {"PostNotification", text("com.example.prefs/changed")}}),
                entry({{"cell", text("PSButtonCell")},
                       {"label", text("Respring")},
                       {"action", text("respring")}}),
                entry({{"cell", text("PSLinkCell")},
                       {"label", text("More")},
                       {"detail", text("SpecifierListDetailPage")}}),
                entry({{"cell", text("PSLinkListCell")},
                       {"label", text("Mode")},
                       {"key", text("mode")}}),
            },
            "Duskveil"),
        target);
    // Stops the test on an error, since list.specifiers is then null and the lines below go
    // through it. Comparing with the empty string also prints the reason when it fails.
    ASSERT_EQ(list.error, "");
    EXPECT_EQ(list.title, "Duskveil");
    ASSERT_EQ(list.specifiers->count(), 5u);

    // In the same order as the items above, so index i compares row i with the kind its "cell"
    // string names.
    const PSCellType kinds[] = {preferences::PSGroupCell, preferences::PSSwitchCell,
                                preferences::PSButtonCell, preferences::PSLinkCell,
                                preferences::PSLinkListCell};
    for (std::size_t i = 0; i < 5; ++i) {
        // ASSERT and not EXPECT, because the next two lines dereference the row.
        ASSERT_TRUE(at(list, i)) << i;
        EXPECT_EQ(at(list, i)->cellType(), kinds[i]) << i;
        EXPECT_EQ(at(list, i)->target(), target.get()) << i;
    }
    PSSpecifier* toggle = at(list, 1);
    EXPECT_EQ(toggle->name()->utf8(), "Enabled");
    // The resource names neither selector: a row with a value gets this standard pair, which is
    // then sent to its target.
    EXPECT_EQ(toggle->getter(), objc::sel("readPreferenceValue:"));
    EXPECT_EQ(toggle->setter(), objc::sel("setPreferenceValue:specifier:"));
    EXPECT_TRUE(objc::isEqual(toggle->propertyForKey("key"), NSString::string("enabled")));
    EXPECT_TRUE(objc::isEqual(toggle->propertyForKey("default"), NSNumber::numberWithBool(true)));
    EXPECT_TRUE(objc::isEqual(toggle->propertyForKey("PostNotification"),
                              NSString::string("com.example.prefs/changed")));
    // Even "cell", which has already been turned into cellType(), stays readable as a property.
    EXPECT_TRUE(objc::isEqual(toggle->propertyForKey("cell"), NSString::string("PSSwitchCell")));

    EXPECT_EQ(at(list, 0)->getter(), nullptr) << "a group shows no value";
    EXPECT_EQ(at(list, 2)->action(), objc::sel("respring"));
    // A button acts but holds no value, so like the group it has no getter, although it does carry
    // an action.
    EXPECT_EQ(at(list, 2)->getter(), nullptr);
    // The resource gives the class as text; the specifier holds the class itself, already looked
    // up.
    EXPECT_EQ(at(list, 3)->detailControllerClass(), detail);
    EXPECT_EQ(at(list, 4)->getter(), objc::sel("readPreferenceValue:"))
        << "a list choice shows its value";
}

TEST(SpecifierList, AnEmptyListIsAListNotAnError) {
    // An empty array is valid: the error stays empty and the specifiers are an array of length 0,
    // not null. Callers can therefore tell a page without rows from one that failed to load.
    auto list = specifiersFromResource(resource({}), nil);
    EXPECT_EQ(list.error, "");
    ASSERT_TRUE(list.specifiers);
    EXPECT_EQ(list.specifiers->count(), 0u);
}

TEST(SpecifierList, AMalformedResourceGivesNoRowsAndSaysWhichItem) {
    // These three pages cannot come from resource(), which always supplies a string title and an
    // array of items.
    auto noItems = NSMutableDictionary::dictionary();
    noItems->setObject(NSString::string("Page"), "title");
    auto itemsNotArray = NSMutableDictionary::dictionary();
    itemsNotArray->setObject(NSString::string("rows"), "items");
    // The items are a valid empty array here, so the title is the only thing left to complain
    // about.
    auto titleNotText = NSMutableDictionary::dictionary();
    titleNotText->setObject(NSNumber::numberWithInteger(3), "title");
    titleNotText->setObject(NSArray::array(), "items");
    const auto switchCell = text("PSSwitchCell");

    struct Case {
        Ref<NSDictionary> resource;
        std::string error;
    };
    // Each case has a single mistake. The one about a missing "cell" puts a good group row first,
    // so the message must say items[1], which shows that the index is that of the faulty item and
    // not a fixed 0.
    const Case cases[] = {
        {nullptr, "is not a property-list dictionary"},
        {noItems, "has no \"items\" array"},
        {itemsNotArray, "has no \"items\" array"},
        {titleNotText, "\"title\" is not a string"},
        {resource({text("row")}), "items[0] is not a dictionary"},
        {resource({entry({{"cell", text("PSGroupCell")}}), entry({{"label", text("x")}})}),
         "items[1] has no \"cell\""},
        {resource({entry({{"cell", NSNumber::numberWithInteger(6)}})}),
         "items[0]: \"cell\" is not a string"},
        {resource({entry({{"cell", text("PSSliderCell")}})}),
         "items[0]: cell \"PSSliderCell\" is not one of"},
        {resource({entry({{"cell", switchCell}, {"label", NSNumber::numberWithInteger(1)}})}),
         "items[0]: \"label\" is not a string"},
        {resource({entry({{"cell", switchCell}, {"key", NSArray::array()}})}),
         "items[0]: \"key\" is not a string"},
        {resource({entry({{"cell", switchCell}, {"defaults", NSNumber::numberWithBool(true)}})}),
         "items[0]: \"defaults\" is not a string"},
        {resource({entry({{"cell", switchCell}, {"PostNotification", NSArray::array()}})}),
         "items[0]: \"PostNotification\" is not a string"},
        {resource({entry({{"cell", text("PSButtonCell")}, {"action", text("")}})}),
         "items[0]: \"action\" is empty"},
        {resource({entry({{"cell", text("PSLinkCell")}, {"detail", text("NoSuchPageClass")}})}),
         "items[0]: detail class \"NoSuchPageClass\" is not loaded"},
    };
    for (const Case& c : cases) {
        auto list = specifiersFromResource(c.resource, nil);
        // One bad item drops the whole page: no rows come back, not even the good row that
        // precedes the mistake in the items[1] case.
        EXPECT_FALSE(list.specifiers) << c.error;
        // Looks for a part of the message only, so the wording around it may change without
        // touching the table.
        EXPECT_NE(list.error.find(c.error), std::string::npos) << "got: " << list.error;
        // The title stays empty too, although most of these resources carry the valid title
        // "Page"; a failed load hands out nothing half filled.
        EXPECT_EQ(list.title, "");
    }
}

// A tap sends an action with nothing, or with the row's specifier, and expects nothing back:
// an action naming a method of another shape is refused when the page loads, instead of
// stopping the Settings app in the runtime's signature check when tapped.
void tapped(id, SEL) {}
// The second accepted shape: one object argument, which receives the tapped row's specifier, and
// no result.
void tappedWith(id, SEL, id) {}
// Takes the same arguments as tapped but returns an object; the result type alone is enough to
// have it refused.
Ref<objc::Object> answers(id, SEL) {
    return nullptr;
}

TEST(SpecifierList, AnActionOfAnotherShapeIsRefusedNamingTheItem) {
    // The class name is part of the expected messages. Only three methods are added to it, so
    // "specifiers" and "readPreferenceValue:" in the table are found through PSListController, yet
    // the message still names the target's own class.
    Class page = objc::registerClass("ActionShapePage", PSListController::staticClass());
    objc::addMethod<void>(page, "tapped", tapped);
    objc::addMethod<void, id>(page, "tappedWith:", tappedWith);
    objc::addMethod<Ref<objc::Object>>(page, "answers", answers);
    Ref<objc::Object> target = objc::createInstance(page);

    struct Case {
        const char* action;
        const char* error;  // "" when the row is accepted
    };
    // Two checks show up here. The selector's form comes first to mind: no colon, or a single one
    // at the end, so "a:b" is refused although nothing implements it. Then a method the target
    // does have must match the shape of a tap; one it lacks is accepted.
    const Case cases[] = {
        {"tapped", ""},
        {"tappedWith:", ""},
        {"notImplemented", ""},  // a tap answers nothing, as any unknown message does
        {"notImplemented:", ""},
        {"specifiers", "action \"specifiers\" names a method of ActionShapePage that is not"},
        {"answers", "action \"answers\" names a method of ActionShapePage that is not"},
        {"readPreferenceValue:", "action \"readPreferenceValue:\" names a method of"},
        {"tapped:", ""},  // another selector than "tapped", which the page lacks
        {"setPreferenceValue:specifier:",
         "action \"setPreferenceValue:specifier:\" is not a message a tap sends"},
        {"a:b", "action \"a:b\" is not a message a tap sends"},
    };
    for (const Case& c : cases) {
        // The group row in front moves the button to index 1, which is why every refusal is
        // expected to start with "items[1]: ".
        auto list = specifiersFromResource(
            resource({entry({{"cell", text("PSGroupCell")}}),
                      entry({{"cell", text("PSButtonCell")}, {"action", text(c.action)}})}),
            target);
        // An empty expected error marks an accepted row. The continue keeps it away from the
        // checks below, which demand a refusal.
        if (*c.error == '\0') {
            EXPECT_TRUE(list.specifiers) << c.action << ": " << list.error;
            continue;
        }
        EXPECT_FALSE(list.specifiers) << c.action;
        EXPECT_NE(list.error.find(std::string("items[1]: ") + c.error), std::string::npos)
            << c.action << " gave: " << list.error;
    }
}

// A page class that keeps its values itself, as a settings bundle's page does.
Ref<objc::Object> storedValue(id, SEL, id) {
    // Differs from the row's default, the number true, so the test can tell which implementation
    // answered.
    return NSString::string("from the override");
}
// Lives at file scope because a method is a plain function pointer and cannot capture a test's
// local variables.
int overrideWrites = 0;
void storeValue(id, SEL, id, id) {
    ++overrideWrites;
}

TEST(PSListController, ValueMessagesReachASubclassOverride) {
    // Both replacements have exactly the signatures of the methods they override: one object in
    // and one out for reading, two objects in and nothing out for writing.
    Class page = objc::registerClass("ValueOverridePage", PSListController::staticClass());
    objc::addMethod<Ref<objc::Object>, id>(page, "readPreferenceValue:", storedValue);
    objc::addMethod<void, id, id>(page, "setPreferenceValue:specifier:", storeValue);

    auto base = objc::make<PSListController>();
    Ref<objc::Object> derived = objc::createInstance(page);
    // The row's target is the derived page, so the messages below reach the overrides by ordinary
    // lookup from the object's class.
    auto list =
        specifiersFromResource(resource({entry({{"cell", text("PSSwitchCell")},
                                                {"key", text("k")},
                                                {"default", NSNumber::numberWithBool(true)}})}),
                               derived);
    PSSpecifier* row = at(list, 0);
    ASSERT_TRUE(row);

    // What the Settings app does: the row's getter and setter, sent to the row's target.
    auto shown = objc::send<Ref<objc::Object>>(row->target(), row->getter(), row);
    // Had the row been bound to the base class's code, this would show the default, true, instead
    // of the override's text.
    EXPECT_TRUE(objc::isEqual(shown, NSString::string("from the override")));
    // The value goes first and the row second, the order in which the selector names them.
    objc::send<void>(row->target(), row->setter(), NSNumber::numberWithBool(false), row);
    EXPECT_EQ(overrideWrites, 1);

    // The base class keeps nothing: it shows the row's default.
    auto fallback = objc::send<Ref<objc::Object>>(base, "readPreferenceValue:", row);
    // The same row read through the base page gives true, the "default" entry of its item.
    EXPECT_TRUE(objc::isEqual(fallback, NSNumber::numberWithBool(true)));
    EXPECT_FALSE(objc::send<Ref<objc::Object>>(base, "specifiers"))
        << "no rows until a list is stored";
}

TEST(PSListController, LoadingWithoutABundleSaysSo) {
    auto page = objc::make<PSListController>();
    // The name is passed without an extension, and the message checked below shows that ".plist"
    // was added to it. Failure is reported in two places: the send answers null, and the reason
    // stays on the page in specifierLoadError().
    auto loaded = objc::send<Ref<objc::Object>>(
        page, "loadSpecifiersFromPlistName:target:", NSString::string("Root"), page);
    EXPECT_FALSE(loaded);
    EXPECT_NE(page->specifierLoadError().find("Root.plist: no such resource"), std::string::npos)
        << page->specifierLoadError();
}

}  // namespace
