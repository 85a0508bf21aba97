// The other-products page: each title becomes its package page's address.
#include "duskveilsettings/build_constants.h"
#include "duskveilsettings/package_link.h"
#include "tests/duskveilsettings/panel_fixture.h"

namespace {

using objc::Ref;
using panel_testing::PanelTest;

// Builds the address a test expects: the package page prefix, then "com.kestrane." and the
// identifier. The first test compares it with what the link functions make of a title. The others
// send openPackageLink: to a real page controller and compare the list of opened URLs, so they
// also cover the way from a tapped row to the application.
std::string page(const std::string& identifier) {
    return std::string(duskveilsettings::kPackagePagePrefix) + "com.kestrane." + identifier;
}

TEST(PackageLink, TheTitleIsLoweredAndFreedOfSpacesOnly) {
    // Letters are lowered beyond ASCII too: the bytes C3 89 become C3 A9, and the space after them
    // goes. Tabs and newlines stay, and an empty title leaves the bare "com.kestrane." address.
    const std::pair<std::string, std::string> cases[] = {
        {"My Tweak", "mytweak"},
        {"NIGHT Owl", "nightowl"},
        {"  Leading", "leading"},
        {"Trailing   ", "trailing"},
        {"In  Ner Spaces", "innerspaces"},
        {" All Three ", "allthree"},
        {"Tab\tKept", "tab\tkept"},
        {"Line\nKept", "line\nkept"},
        {"Caf\xC3\x89 Noir", "caf\xC3\xA9noir"},
        {"", ""},
    };
    for (const auto& [title, identifier] : cases) {
        EXPECT_EQ(duskveilsettings::packagePageText(NSString::string(title))->utf8(),
                  page(identifier))
            << title;
    }
    EXPECT_TRUE(duskveilsettings::packagePageURL(NSString::string("My Tweak")));
    EXPECT_FALSE(duskveilsettings::packagePageURL(NSString::string("Tab\tKept")))
        << "nothing is escaped, so a tab makes no URL";
}

class MyTweaks : public PanelTest {
  protected:
    // Makes a button row by hand and sends the action with it, so a test can try titles that the
    // page's own list may not hold.
    void open(const char* title) {
        auto row = PSSpecifier::preferenceSpecifierNamed(title, page_, nullptr, nullptr, nullptr,
                                                         preferences::PSButtonCell);
        objc::send<void>(page_, "openPackageLink:", row);
    }
    void SetUp() override {
        PanelTest::SetUp();
        page_ = tweaksPage();
        ASSERT_TRUE(page_);
    }
    Ref<duskveilsettings::MyTweaksController> page_;
};

TEST_F(MyTweaks, ATappedProductOpensItsPackagePage) {
    open("My Tweak");
    open(" Quiet  Hours ");
    open("Tab\tTitle");  // no valid URL: nothing is handed over
    // Three taps give two entries, in tap order. " Quiet  Hours " loses all four of its spaces,
    // the inner pair included.
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{page("mytweak"), page("quiethours")}));
}

TEST_F(MyTweaks, EveryRowOfTheListOpensAPageAndTheListIsLoadedOnce) {
    auto rows = objc::send<Ref<objc::Object>>(page_, "specifiers");
    auto* list = objc::cast<NSArray>(rows.get());
    ASSERT_TRUE(list) << page_->specifierLoadError();
    std::vector<std::string> expected;
    for (const auto& object : list->objects()) {
        auto* row = objc::cast<PSSpecifier>(object.get());
        // Group cells only divide the list into sections and are not tapped, so they add no
        // expected address.
        if (row->cellType() == preferences::PSGroupCell) continue;
        EXPECT_EQ(row->action(), objc::sel("openPackageLink:")) << row->name()->utf8();
        // The message goes to the row's own target with its own action, so a row wired to the
        // wrong object would open nothing here and fail the comparison below.
        objc::send<void>(row->target(), row->action(), row);
        expected.push_back(duskveilsettings::packagePageText(row->name())->utf8());
    }
    // Without this, a list with no buttons would pass, since two empty vectors are equal.
    EXPECT_GE(expected.size(), 2u);
    EXPECT_EQ(openedURLs(), expected);

    // With the plist gone, a second load could not produce the rows again. The pointer comparison
    // then shows that the very same array is returned, not an equal copy.
    std::filesystem::remove(host(std::string(panel_testing::kBundle) + "/my_tweaks.plist"));
    auto again = objc::send<Ref<objc::Object>>(page_, "specifiers");
    EXPECT_EQ(again.get(), rows.get()) << "kept from the first load";
}

}  // namespace
