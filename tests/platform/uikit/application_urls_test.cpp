// The application object's URL handling on a device root of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIApplication.h"
#include "tests/fixtures/temp_device_root.h"

namespace {

using objc::Ref;

// Holds the temporary root in an optional, so that a test can destroy it and build another while
// the same fixture object lives on. The helpers write and read through the current root, so files
// made before a rebuild play no part after it.
class ApplicationURLs : public ::testing::Test {
  protected:
    // A fresh root for every test, and again for every case that calls TearDown and SetUp.
    void SetUp() override { root_.emplace(); }
    void TearDown() override {
        // The observer is set through a static call and may capture a test's local variables by
        // reference, so it must go before those captures could be called again.
        UIApplication::setOpenedURLObserver(nullptr);
        root_.reset();
    }
    // The result is dereferenced unchecked, so the path must be one that hostPath can map while a
    // root is set up.
    std::filesystem::path host(std::string_view path) const { return *device::hostPath(path); }

    // An installed app whose Info.plist has one URL type per group of schemes.
    void installApp(const std::string& name, std::vector<std::vector<std::string>> types) const {
        std::vector<Ref<objc::Object>> listed;
        for (const auto& schemes : types) {
            std::vector<Ref<objc::Object>> names;
            for (const auto& scheme : schemes) names.push_back(NSString::string(scheme));
            auto type = NSMutableDictionary::dictionary();
            type->setObject(NSString::string(name), "CFBundleURLName");
            type->setObject(NSArray::arrayWithObjects(std::move(names)), "CFBundleURLSchemes");
            listed.push_back(type);
        }
        auto info = NSMutableDictionary::dictionary();
        info->setObject(NSArray::arrayWithObjects(std::move(listed)), "CFBundleURLTypes");
        std::filesystem::create_directories(host("/Applications/" + name + ".app"));
        // A failed ASSERT in a void helper leaves the helper but not the calling test, which then
        // goes on without the app.
        ASSERT_TRUE(info->writeToFile("/Applications/" + name + ".app/Info.plist", true));
    }
    void setVersion(const std::string& version) const {
        auto plist = NSMutableDictionary::dictionary();
        plist->setObject(NSString::string(version), "ProductVersion");
        std::filesystem::create_directories(host("/System/Library/CoreServices"));
        ASSERT_TRUE(plist->writeToFile(std::string(uikit::kSystemVersionPlist), true));
    }
    BOOL canOpen(const char* text) const {
        return objc::send<BOOL>(UIApplication::sharedApplication(),
                                "canOpenURL:", NSURL::URLWithString(text));
    }
    // With no log file the stream fails to open, the first getline fails too, and the result is an
    // empty list.
    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        std::ifstream log(host(uikit::kOpenedURLLog));
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

    std::optional<testing_support::TempDeviceRoot> root_;
};

TEST_F(ApplicationURLs, AnAppCanOpenTheSchemesItsInfoPlistDeclares) {
    EXPECT_FALSE(canOpen("tweetbot:")) << "no /Applications at all";
    installApp("Tweetbot", {{"tweetbot"}});
    // Multi declares two groups, so finding "third:" takes a search past the first URL type and
    // past the first scheme of the second one. The capital in "Third" also makes the match ignore
    // case on the declared side, as "TweetBot:" does on the asked side.
    installApp("Multi", {{"first"}, {"second", "Third"}});
    // An unreadable Info.plist and a directory without the .app suffix lie beside the good apps,
    // and neither may stop the search from finding those.
    std::filesystem::create_directories(host("/Applications/Broken.app"));
    std::ofstream(host("/Applications/Broken.app/Info.plist")) << "not a plist";
    std::filesystem::create_directories(host("/Applications/NotAnApp"));

    // No installed app here declares mailto, http or https, yet they open. "relative/path" has no
    // scheme to look up, and the name of the Broken app counts for nothing without a readable
    // plist.
    const std::pair<const char*, bool> cases[] = {
        {"tweetbot:", true},
        {"TweetBot:///user_profile/x", true},
        {"second://x", true},
        {"third:", true},
        {"first:", true},
        {"twitter:", false},
        {"mailto:a@b.example", true},
        {"http://example.com", true},
        {"HTTPS://example.com", true},
        {"relative/path", false},
        {"broken:", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(canOpen(text), expected) << text;
    EXPECT_FALSE(objc::send<BOOL>(UIApplication::sharedApplication(), "canOpenURL:", nil));
}

TEST_F(ApplicationURLs, AnOpenedURLIsLoggedAndReportedOnlyWhenAnAppTakesIt) {
    std::vector<std::string> reported;
    UIApplication::setOpenedURLObserver([&](const std::string& url) { reported.push_back(url); });
    UIApplication* app = UIApplication::sharedApplication();
    EXPECT_TRUE(objc::send<BOOL>(app, "openURL:", NSURL::URLWithString("https://example.com/a")));
    EXPECT_FALSE(objc::send<BOOL>(app, "openURL:", NSURL::URLWithString("nobody://x")));
    // This form returns nothing, so its success shows in the log and the observer's list. It must
    // also accept nil for the completion handler.
    objc::send<void>(app, "openURL:options:completionHandler:",
                     NSURL::URLWithString("mailto:x@y.example"), NSDictionary::dictionary(), nil);
    const std::vector<std::string> expected = {"https://example.com/a", "mailto:x@y.example"};
    EXPECT_EQ(logged(), expected);
    EXPECT_EQ(reported, expected);
}

TEST_F(ApplicationURLs, TheNewerOpenCallFollowsTheSystemVersion) {
    // An empty version means that no version plist is written; that and the unparsable "unknown"
    // both offer the newer call. The major number has to be compared as a number, since as text
    // "10.0" would sort before "9.3.5".
    const std::pair<const char*, bool> cases[] = {
        {"", true},     {"9.3.5", false}, {"9.0", false},
        {"10.0", true}, {"12.4.1", true}, {"unknown", true},
    };
    SEL newer = objc::sel("openURL:options:completionHandler:");
    for (const auto& [version, offered] : cases) {
        // The framework has already run SetUp and will run TearDown after the body, so calling
        // them in this order keeps the pairs matched. The new root keeps one case's version plist
        // from reaching the next.
        TearDown();
        SetUp();
        if (*version) setVersion(version);
        UIApplication* app = UIApplication::sharedApplication();
        EXPECT_EQ(objc::send<BOOL>(app, "respondsToSelector:", newer), offered) << version;
        EXPECT_TRUE(objc::respondsToSelector(app, objc::sel("openURL:"))) << version;
        EXPECT_TRUE(objc::isKindOf(app, UIApplication::staticClass()));
        EXPECT_EQ(UIApplication::sharedApplication(), app) << "one object per device";
    }
}

}  // namespace
