// The bundle's resources as installed on the device: what the Settings app and the injector
// rely on them to say.
#include "tests/duskveilsettings/panel_fixture.h"

namespace {

using objc::Ref;
using panel_testing::PanelTest;

// Gives an empty string for a null dictionary and for a value that does not cast to a string, so a
// missing entry shows up as a failed comparison in the caller, not as a null dereference.
std::string text(const NSDictionary* d, const char* key) {
    auto* value = d ? objc::cast<NSString>(d->objectForKey(key)) : nullptr;
    return value ? value->utf8() : "";
}

class BundleResources : public PanelTest {};

TEST_F(BundleResources, InfoAndTheSettingsEntryNameTheBundleAndItsRootPage) {
    auto bundle = NSBundle::bundleWithPath(panel_testing::kBundle);
    ASSERT_TRUE(bundle);
    NSDictionary* info = bundle->infoDictionary();
    EXPECT_EQ(text(info, "CFBundleExecutable"), "duskveilsettings");
    EXPECT_EQ(text(info, "CFBundleIdentifier"), "com.kestrane.duskveilsettings");
    EXPECT_EQ(text(info, "NSPrincipalClass"), "DVRootListController");
    EXPECT_TRUE(std::filesystem::is_regular_file(
        host(std::string(panel_testing::kBundle) + "/duskveilsettings")));

    // The entry is a bare pointer taken out of this dictionary, which therefore stays in a local
    // for as long as the entry is read. An unreadable file and an entry of another type both end
    // as null and stop at the assertion.
    auto file = NSDictionary::dictionaryWithContentsOfFile(
        "/Library/PreferenceLoader/Preferences/duskveilsettings.plist");
    auto* entry = file ? objc::cast<NSDictionary>(file->objectForKey("entry")) : nullptr;
    ASSERT_TRUE(entry);
    EXPECT_EQ(text(entry, "bundle"), "duskveilsettings");
    EXPECT_EQ(text(entry, "detail"), "DVRootListController");
}

// Every value row names the settings file, its key and the change notification, so that the
// injector sees what the page stores; every action is an operation of the page.
TEST_F(BundleResources, RootRowsMeetTheSettingsStoreRules) {
    // The rows are asked for by selector. The result stays held in a local because the list below
    // is only a cast of the same object.
    auto page = rootPage();
    auto rows = objc::send<Ref<objc::Object>>(page, "specifiers");
    auto* list = objc::cast<NSArray>(rows.get());
    ASSERT_TRUE(list) << page->specifierLoadError();
    EXPECT_EQ(page->title(), "Duskveil");

    // Both lists fill in row order, so the checks after the loop cover the order of the rows as
    // well as their presence.
    std::vector<std::string> keys, actions;
    bool linksToTweaks = false;
    for (const auto& object : list->objects()) {
        auto* row = objc::cast<PSSpecifier>(object.get());
        ASSERT_TRUE(row);
        if (row->cellType() == preferences::PSSwitchCell) {
            SCOPED_TRACE(row->name()->utf8());
            EXPECT_EQ(text(row->properties(), "defaults"), "com.kestrane.duskveilsettings");
            EXPECT_EQ(text(row->properties(), "PostNotification"),
                      "com.kestrane.duskveilsettings/settingschanged");
            EXPECT_TRUE(objc::cast<NSNumber>(row->propertyForKey("default")))
                << "a boolean default";
            keys.push_back(text(row->properties(), "key"));
        }
        // Rows of every cell type get this check and the next one; the store rules above apply to
        // switches alone.
        if (row->action()) {
            EXPECT_TRUE(objc::respondsToSelector(page, row->action()))
                << sel_getName(row->action());
            actions.push_back(sel_getName(row->action()));
        }
        if (row->detailControllerClass() == objc_getClass("MyTweaksController"))
            linksToTweaks = true;
    }
    // Stops the test before the fixed indexes below could run past the end. Three is the two named
    // switches plus at least one per-app switch.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "enabled");
    EXPECT_EQ(keys[1], "noctisIntegration");
    // Searching backwards from position 0 can match only at the start: "Settings-com.example"
    // gives 0, while "MySettings-x" gives npos and fails.
    for (std::size_t i = 2; i < keys.size(); ++i)
        EXPECT_EQ(keys[i].rfind("Settings-", 0), 0u) << keys[i];
    // Whole vectors are compared, so an extra, missing, repeated or reordered action fails.
    EXPECT_EQ(actions, (std::vector<std::string>{"respring", "openEmail", "openTwitter"}));
    EXPECT_TRUE(linksToTweaks);
}

TEST_F(BundleResources, ThePagesOfferTheirOperationsAndDeriveFromTheListController) {
    // The colons belong to the selectors: "openPackageLink:" takes one argument, and the name
    // without its colon would be a different selector.
    const std::vector<std::pair<const char*, std::vector<const char*>>> pages = {
        {"DVRootListController",
         {"specifiers", "respring", "openEmail", "openTwitter", "viewDidLoad",
          "readPreferenceValue:", "setPreferenceValue:specifier:"}},
        {"MyTweaksController", {"specifiers", "openPackageLink:"}},
    };
    for (const auto& [name, operations] : pages) {
        Class cls = objc_getClass(name);
        ASSERT_TRUE(cls) << name;
        EXPECT_EQ(objc::superclassOf(cls), PSListController::staticClass());
        for (const char* op : operations)
            EXPECT_TRUE(class_respondsToSelector(cls, objc::sel(op))) << name << " " << op;
    }
}

}  // namespace
