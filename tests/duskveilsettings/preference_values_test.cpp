// The root page's stored values: read afresh, written whole, posted after the write.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <thread>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/FileWriteCalls.h"
#include "platform/foundation/NSNumber.h"
#include "platform/substrate/substrate.h"
#include "tests/duskveilsettings/panel_fixture.h"
#include "tests/support/scripted_file_calls.h"

namespace {

using objc::Ref;
using panel_testing::PanelTest;

constexpr char kDomain[] = "com.kestrane.duskveilsettings";
constexpr char kFile[] = "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";
constexpr char kChanged[] = "com.kestrane.duskveilsettings/settingschanged";

// A real observer of a Darwin notification, counting deliveries on the delivery thread.
struct Observer {
    std::atomic<int> deliveries{0};

    explicit Observer(const char* name) {
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), this,
                                        &Observer::delivered, NSString::string(name), nullptr,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);
    }
    static void delivered(CFNotificationCenterRef, void* observer, CFStringRef, const void*,
                          CFDictionaryRef) {
        static_cast<Observer*>(observer)->deliveries.fetch_add(1, std::memory_order_relaxed);
    }
    // Waits until at least `count` have arrived (or five seconds passed), then answers how many.
    int waitFor(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (deliveries.load(std::memory_order_relaxed) < count &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return deliveries.load(std::memory_order_relaxed);
    }
};

// Observers stay registered for the process's lifetime, so they are never freed: the
// delivery thread may still run a callback while the process exits.
Observer& observe(const char* name) {
    static auto* observers = new std::list<Observer>;
    return observers->emplace_back(name);
}

class PreferenceValues : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        page_ = rootPage();
        ASSERT_TRUE(page_);
    }

    // A value row of the kind the Root list holds, with only the properties given.
    Ref<PSSpecifier> row(const char* key, id fallback = nil, bool posts = true) {
        auto made = PSSpecifier::preferenceSpecifierNamed(
            key, page_, objc::sel("setPreferenceValue:specifier:"),
            objc::sel("readPreferenceValue:"), nullptr, preferences::PSSwitchCell);
        made->setProperty(NSString::string(kDomain), "defaults");
        made->setProperty(NSString::string(key), "key");
        if (fallback) made->setProperty(fallback, "default");
        if (posts) made->setProperty(NSString::string(kChanged), "PostNotification");
        return made;
    }
    Ref<objc::Object> shown(PSSpecifier* r) {
        return objc::send<Ref<objc::Object>>(page_, "readPreferenceValue:", r);
    }
    void change(PSSpecifier* r, bool on) {
        objc::send<void>(page_, "setPreferenceValue:specifier:", NSNumber::numberWithBool(on), r);
    }
    Ref<NSDictionary> stored() { return NSDictionary::dictionaryWithContentsOfFile(kFile); }
    bool storedBool(const char* key) {
        auto file = stored();
        auto* number = file ? objc::cast<NSNumber>(file->objectForKey(key)) : nullptr;
        return number && number->boolValue();
    }

    Ref<duskveilsettings::DVRootListController> page_;
};

TEST_F(PreferenceValues, FirstChangeCreatesAFileHoldingExactlyThatKey) {
    ASSERT_FALSE(std::filesystem::exists(host(kFile)));
    auto enabled = row("enabled", NSNumber::numberWithBool(false));
    change(enabled, true);
    auto file = stored();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->count(), 1u);
    EXPECT_TRUE(objc::isEqual(file->objectForKey("enabled"), NSNumber::numberWithBool(true)))
        << "stored as the boolean handed over";
    EXPECT_TRUE(objc::isEqual(shown(enabled), NSNumber::numberWithBool(true)));
}

TEST_F(PreferenceValues, AChangeKeepsEveryOtherKeyAndAValueWrittenByOtherMeans) {
    auto before = NSMutableDictionary::dictionary();
    before->setObject(NSNumber::numberWithBool(true), "Settings-com.apple.Maps");
    before->setObject(NSString::string("kept"), "unrelated");
    ASSERT_TRUE(before->writeToFile(kFile, true));

    change(row("enabled"), true);
    // Another writer adds a key between two changes of the page; the page reads afresh.
    auto between = NSMutableDictionary::dictionaryWithContentsOfFile(kFile);
    ASSERT_TRUE(between);
    between->setObject(NSNumber::numberWithBool(true), "noctisIntegration");
    ASSERT_TRUE(between->writeToFile(kFile, true));
    change(row("enabled"), false);

    auto file = stored();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->count(), 4u);
    EXPECT_FALSE(storedBool("enabled"));
    EXPECT_TRUE(storedBool("noctisIntegration"));
    EXPECT_TRUE(storedBool("Settings-com.apple.Maps"));
    EXPECT_TRUE(objc::isEqual(file->objectForKey("unrelated"), NSString::string("kept")));
}

TEST_F(PreferenceValues, AnAbsentKeyShowsTheDefaultOrNoneAndWritesNothing) {
    auto other = NSMutableDictionary::dictionary();
    other->setObject(NSNumber::numberWithBool(false), "enabled");
    ASSERT_TRUE(other->writeToFile(kFile, true));
    struct stat before {};
    ASSERT_EQ(::stat(host(kFile).c_str(), &before), 0);

    EXPECT_TRUE(objc::isEqual(shown(row("noctisIntegration", NSNumber::numberWithBool(true))),
                              NSNumber::numberWithBool(true)));
    EXPECT_FALSE(shown(row("noctisIntegration"))) << "no default: none";
    EXPECT_TRUE(objc::isEqual(shown(row("enabled", NSNumber::numberWithBool(true))),
                              NSNumber::numberWithBool(false)))
        << "a stored value wins over the default";

    struct stat after {};
    ASSERT_EQ(::stat(host(kFile).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "reading never rewrites the file";
    EXPECT_EQ(stored()->count(), 1u);

    std::filesystem::remove(host(kFile));
    EXPECT_TRUE(objc::isEqual(shown(row("enabled", NSNumber::numberWithBool(true))),
                              NSNumber::numberWithBool(true)));
    EXPECT_FALSE(std::filesystem::exists(host(kFile))) << "a shown default is not stored";
}

TEST_F(PreferenceValues, AnUnreadableFileShowsDefaultsAndIsReplacedByTheFirstChange) {
    std::filesystem::create_directories(host(kFile).parent_path());
    std::ofstream(host(kFile)) << "not a property list";
    EXPECT_TRUE(objc::isEqual(shown(row("enabled", NSNumber::numberWithBool(true))),
                              NSNumber::numberWithBool(true)));
    change(row("noctisIntegration"), true);
    auto file = stored();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->count(), 1u);
    EXPECT_TRUE(storedBool("noctisIntegration"));
}

TEST_F(PreferenceValues, TwoChangesWriteTwiceAndPostTwice) {
    Observer& changed = observe(kChanged);
    auto enabled = row("enabled");
    change(enabled, true);
    struct stat first {};
    ASSERT_EQ(::stat(host(kFile).c_str(), &first), 0);
    change(enabled, true);  // the same value again is still a change of the row
    struct stat second {};
    ASSERT_EQ(::stat(host(kFile).c_str(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino) << "each change replaces the file whole";
    EXPECT_EQ(changed.waitFor(2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(changed.deliveries.load(), 2) << "exactly one post per change";
}

TEST_F(PreferenceValues, ARowWithoutPostNotificationStoresAndPostsNothing) {
    Observer& changed = observe(kChanged);
    change(row("enabled", nil, /*posts=*/false), true);
    EXPECT_TRUE(storedBool("enabled"));
    change(row("noctisIntegration"), true);  // posts once: the sign that earlier posts have arrived
    EXPECT_EQ(changed.waitFor(1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(changed.deliveries.load(), 1);
}

// Every file write of this process fails for want of space, through the platform's file-write
// calls, while the earlier file stays readable.
class NoFileWrites {
  public:
    NoFileWrites() {
        calls_.failWith = ENOSPC;
        calls_.failWhen = [](const support::testing::ScriptedFileCalls::Call& call) {
            return call.kind == "write";
        };
    }

  private:
    support::testing::ScriptedFileCalls calls_;
    foundation::detail::ReplacedFileWriteCalls replaced_{calls_};
};

TEST_F(PreferenceValues, AChangeThatCannotBeWrittenStillPostsAndTheRowShowsTheFile) {
    Observer& changed = observe(kChanged);
    auto earlier = NSMutableDictionary::dictionary();
    earlier->setObject(NSNumber::numberWithBool(false), "enabled");
    ASSERT_TRUE(earlier->writeToFile(kFile, true));

    auto enabled = row("enabled", NSNumber::numberWithBool(true));
    {
        NoFileWrites blocked;
        change(enabled, true);
    }
    EXPECT_EQ(changed.waitFor(1), 1) << "posted although the write failed";
    EXPECT_TRUE(objc::isEqual(shown(enabled), NSNumber::numberWithBool(false)))
        << "the file's earlier value";

    std::filesystem::remove(host(kFile));
    {
        NoFileWrites blocked;
        change(enabled, false);
    }
    EXPECT_EQ(changed.waitFor(2), 2);
    EXPECT_TRUE(objc::isEqual(shown(enabled), NSNumber::numberWithBool(true)))
        << "no file: the row's default";
}

// Counts the loads that reach the base class, by replacing its method as any tweak could.
std::atomic<int> loads{0};
substrate::Imp<Ref<objc::Object>, id, id> previousLoad;
Ref<objc::Object> countingLoad(id self, SEL cmd, id name, id target) {
    loads.fetch_add(1, std::memory_order_relaxed);
    return previousLoad(self, cmd, name, target);
}

TEST_F(PreferenceValues, RowsAreLoadedOnceEvenWhenTheListIsEmpty) {
    static const bool hooked = [] {
        MSHookMessageEx(PSListController::staticClass(),
                        objc::sel("loadSpecifiersFromPlistName:target:"), &countingLoad,
                        &previousLoad);
        return true;
    }();
    ASSERT_TRUE(hooked && previousLoad);

    loads = 0;
    auto first = objc::send<Ref<objc::Object>>(page_, "specifiers");
    auto second = objc::send<Ref<objc::Object>>(page_, "specifiers");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(loads.load(), 1);

    // A bundle whose Root list has no rows: the empty list is kept, not loaded again.
    const std::string emptyBundle = "/Library/PreferenceBundles/empty.bundle";
    std::filesystem::create_directories(host(emptyBundle));
    auto list = NSMutableDictionary::dictionary();
    list->setObject(NSString::string("Empty"), "title");
    list->setObject(NSArray::array(), "items");
    ASSERT_TRUE(list->writeToFile(emptyBundle + "/Root.plist", true));
    auto emptyPage = rootPage();
    emptyPage->setBundle(NSBundle::bundleWithPath(emptyBundle));
    loads = 0;
    auto none = objc::send<Ref<objc::Object>>(emptyPage, "specifiers");
    auto again = objc::send<Ref<objc::Object>>(emptyPage, "specifiers");
    ASSERT_TRUE(objc::cast<NSArray>(none.get()));
    EXPECT_EQ(objc::cast<NSArray>(none.get())->count(), 0u);
    EXPECT_EQ(none.get(), again.get());
    EXPECT_EQ(loads.load(), 1);
}

TEST_F(PreferenceValues, ViewDidLoadRunsTheBaseClassBehaviour) {
    EXPECT_FALSE(page_->isViewLoaded());
    objc::send<void>(page_, "viewDidLoad");
    EXPECT_TRUE(page_->isViewLoaded());
}

}  // namespace
