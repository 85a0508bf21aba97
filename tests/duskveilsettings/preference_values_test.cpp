// The root page's stored values: read afresh, written whole, posted after the write.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <list>
#include <thread>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/corefoundation/DarwinNotifications.h"
#include "platform/foundation/FileWriteCalls.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyList.h"
#include "platform/substrate/substrate.h"
#include "support/file_descriptor.h"
#include "support/socket_folder.h"
#include "tests/duskveilsettings/panel_fixture.h"
#include "tests/fixtures/python_program.h"
#include "tests/platform/foundation/deep_plists.h"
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

// A socket in the name's folder as an observer's, read by the test itself: every post made so
// far is queued on it by the time the post returns, so the posts of a call are counted
// exactly, without waiting for deliveries that should not come.
class PostCounter {
  public:
    explicit PostCounter(const char* name) {
        const std::filesystem::path host = corefoundation::darwinObserverFolder(name);
        std::error_code ignored;  // a folder that cannot be made shows in the open
        std::filesystem::create_directories(host.parent_path(), ignored);
        auto folder =
            support::SocketFolder::openOrMake(host.parent_path(), host.filename().string(), 0777);
        if (!folder) return;
        socket_.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const sockaddr_un address = folder->addressOf("post-counter-" + std::to_string(::getpid()));
        if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address),
                   support::socketAddressLength(address)) != 0)
            socket_.reset();
    }
    // The posts that arrived since the last call; -1 when the socket could not be made.
    int take() {
        if (!socket_) return -1;
        int posts = 0;
        char bytes[4096];
        while (::recv(socket_.get(), bytes, sizeof bytes, 0) >= 0) ++posts;
        return posts;
    }

  private:
    support::FileDescriptor socket_;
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
    PostCounter posts(kChanged);
    auto enabled = row("enabled");
    change(enabled, true);
    struct stat first {};
    ASSERT_EQ(::stat(host(kFile).c_str(), &first), 0);
    change(enabled, true);  // the same value again is still a change of the row
    struct stat second {};
    ASSERT_EQ(::stat(host(kFile).c_str(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino) << "each change replaces the file whole";
    EXPECT_EQ(posts.take(), 2) << "exactly one post per change";
    EXPECT_EQ(changed.waitFor(2), 2) << "both delivered";
}

TEST_F(PreferenceValues, ARowWithoutPostNotificationStoresAndPostsNothing) {
    Observer& changed = observe(kChanged);
    PostCounter posts(kChanged);
    change(row("enabled", nil, /*posts=*/false), true);
    EXPECT_TRUE(storedBool("enabled"));
    EXPECT_EQ(posts.take(), 0) << "nothing posted";
    change(row("noctisIntegration"), true);  // posts once: the observer still hears posts
    EXPECT_EQ(posts.take(), 1);
    EXPECT_EQ(changed.waitFor(1), 1);
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every value the page did not change is written back exactly, as an independent reader (python's
// plistlib) sees it: the file is written by plistlib with "enabled" false beside the value, the
// page switches "enabled" on, and plistlib reads the value back equal and of the same type.
TEST_F(PreferenceValues, AChangeWritesEveryOtherValueBackExactly) {
    struct Case {
        const char* what;
        const char* value;  // a python expression
        const char* form;   // plistlib.FMT_XML or FMT_BINARY
    };
    const Case cases[] = {
        {"the largest unsigned integer", "18446744073709551615", "FMT_BINARY"},
        {"the largest unsigned integer", "18446744073709551615", "FMT_XML"},
        {"2^63", "9223372036854775808", "FMT_BINARY"},
        {"the smallest signed integer", "-9223372036854775808", "FMT_BINARY"},
        {"the smallest signed integer", "-9223372036854775808", "FMT_XML"},
        {"the first day of the year 1", "datetime.datetime(1, 1, 1)", "FMT_XML"},
        {"the first day of the year 1", "datetime.datetime(1, 1, 1)", "FMT_BINARY"},
        {"the last second of 9999 and a half",
         "datetime.datetime(9999, 12, 31, 23, 59, 59, 500000)", "FMT_BINARY"},
        {"a day in 2100", "datetime.datetime(2100, 6, 1, 12, 30)", "FMT_XML"},
        {"before 2001 with a fraction", "datetime.datetime(1999, 12, 31, 23, 59, 58, 250000)",
         "FMT_BINARY"},
        {"a string holding U+0000", "\"on\\x00off\"", "FMT_BINARY"},
        {"a string beyond ASCII holding U+0000", "\"\\u00e9\\x00\\U0001F319\"", "FMT_BINARY"},
        {"a real", "0.1", "FMT_XML"},
        {"bytes", "b\"\\x00\\xff\"", "FMT_XML"},
        {"nested", "[{\"n\": 18446744073709551615, \"d\": datetime.datetime(1, 1, 1)}]",
         "FMT_BINARY"},
    };
    const std::filesystem::path file = host(kFile);
    std::filesystem::create_directories(file.parent_path());
    for (const auto& c : cases) {
        const std::string value = c.value;
        python(
            "import plistlib,sys,datetime; open(sys.argv[1], \"wb\").write(plistlib.dumps("
            "{\"enabled\": False, \"kept\": " +
                value + "}, fmt=plistlib." + c.form + "))",
            file);
        auto before = stored();
        ASSERT_TRUE(before) << c.what << " " << c.form;
        change(row("enabled"), true);
        const std::string seen = python(
            "import plistlib,sys,datetime; d = plistlib.load(open(sys.argv[1], \"rb\")); "
            "v = " +
                value +
                "; print(d[\"enabled\"] is True, type(d[\"kept\"]) is type(v) "
                "and d[\"kept\"] == v)",
            file);
        EXPECT_EQ(seen, "True True\n") << c.what << " " << c.form;
        auto after = stored();
        ASSERT_TRUE(after) << c.what;
        EXPECT_TRUE(objc::isEqual(before->objectForKey("kept"), after->objectForKey("kept")))
            << c.what << ": " << objc::describe(after->objectForKey("kept"));
    }
}

// A file whose values the reader cannot carry exactly is left as it was: the change is not made
// and one line says why.
TEST_F(PreferenceValues, AFileWithAValueThatCannotBeKeptIsLeftAsItWas) {
    using detail_plists::binaryPlist;
    auto xml = [](const std::string& value) {
        return "<plist version=\"1.0\"><dict><key>enabled</key><false/><key>kept</key>" + value +
               "</dict></plist>";
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a binary string with a lone surrogate",
         binaryPlist({{"\xD2", {1, 2, 3, 4}},
                      {"\x57"
                       "enabled",
                       {}},
                      {"\x54kept", {}},
                      {"\x08", {}},
                      {std::string("\x62\x00\x41\xd8\x00", 5), {}}})},
        {"an integer below the signed range", xml("<integer>-9223372036854775809</integer>")},
        {"an integer past the unsigned range", xml("<integer>99999999999999999999</integer>")},
        {"a date with a fraction libplist drops", xml("<date>2001-01-01T00:00:00.5Z</date>")},
    };
    const std::filesystem::path file = host(kFile);
    std::filesystem::create_directories(file.parent_path());
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        ASSERT_TRUE(stored()) << c.what << ": the file itself reads";
        foundation::LogCapture log;
        change(row("enabled"), true);
        EXPECT_EQ(fileBytes(file), c.bytes) << c.what;
        EXPECT_FALSE(storedBool("enabled")) << c.what;
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_NE(log.lines()[0].find("left unchanged"), std::string::npos) << log.lines()[0];
    }
}

// Unreadable is not empty: a file that is there but cannot be read is left exactly as it is,
// the change is not made and one line goes to the log. Only content that is not a property-list
// dictionary is replaced (AnUnreadableFileShowsDefaultsAndIsReplacedByTheFirstChange).
TEST_F(PreferenceValues, AFileThatCannotBeReadIsLeftExactlyAsItIs) {
    const std::filesystem::path file = host(kFile);
    std::filesystem::create_directories(file.parent_path());
    auto earlier = NSMutableDictionary::dictionary();
    earlier->setObject(NSNumber::numberWithBool(true), "Settings-com.apple.Maps");
    earlier->setObject(NSNumber::numberWithBool(false), "enabled");
    ASSERT_TRUE(earlier->writeToFile(kFile, true));
    const std::string small = fileBytes(file);

    // A valid XML dictionary one byte over the size cap: the padding string grows the file
    // byte for byte. (The writer itself writes no file over the cap: it is made here.)
    const auto writeXml = [&] {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << foundation::xmlPropertyList(earlier.get());
    };
    earlier->setObject(NSString::string(""), "padding");
    writeXml();
    const std::size_t unpadded = fileBytes(file).size();
    earlier->setObject(
        NSString::string(std::string(foundation::kMaxPropertyListBytes + 1 - unpadded, 'x')),
        "padding");
    writeXml();
    ASSERT_EQ(fileBytes(file).size(), foundation::kMaxPropertyListBytes + 1);
    const std::string oversized = fileBytes(file);
    {
        foundation::LogCapture log;
        change(row("enabled"), true);
        EXPECT_EQ(fileBytes(file), oversized) << "over the size cap";
        EXPECT_EQ(log.lines().size(), 1u) << "over the size cap";
    }

    // An I/O error: reading /proc/self/mem at its start fails with EIO.
    std::filesystem::remove(file);
    std::filesystem::create_symlink("/proc/self/mem", file);
    {
        foundation::LogCapture log;
        change(row("enabled"), true);
        EXPECT_TRUE(std::filesystem::is_symlink(file)) << "an I/O error: the link is kept";
        EXPECT_EQ(std::filesystem::read_symlink(file), "/proc/self/mem");
        ASSERT_EQ(log.lines().size(), 1u) << "an I/O error";
        EXPECT_NE(log.lines()[0].find("cannot be read"), std::string::npos) << log.lines()[0];
    }

    // No permission to read: in a child that is not root (root reads any file), as the
    // Settings app runs as the mobile user.
    std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary) << small;
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        if (::open(file.c_str(), O_RDONLY) >= 0) ::_exit(3);  // the test would prove nothing
        change(row("enabled"), true);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(fileBytes(file), small) << "no permission";
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read);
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
