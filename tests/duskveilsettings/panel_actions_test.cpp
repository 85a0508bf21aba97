// The root page's buttons: respring, the support mail and the social profile.
#include <sys/wait.h>

#include <cerrno>

#include "duskveilsettings/build_constants.h"
#include "duskveilsettings/package_link.h"
#include "platform/foundation/NSURL.h"
#include "platform/substrate/substrate.h"
#include "tests/duskveilsettings/panel_fixture.h"

namespace {

using objc::Ref;
using panel_testing::PanelTest;

// Appends the social account name to a client's URL prefix, giving the address a test expects. The
// tests send an action to a root page, then look at what it left outside the page: the record of a
// fake killall, the list of opened URLs, or what hooks on UIApplication noted. The hooks stay in
// place for the rest of the process, so their records are cleared before each tap that is checked.
// Tests that loop over cases call TearDown and SetUp themselves to give each case a fresh root.
std::string account(const char* prefix) {
    return prefix + std::string(duskveilsettings::kSocialAccountName);
}

class PanelActions : public PanelTest {
  protected:
    // Each call makes a new root page, so nothing a page remembers carries over from one tap to
    // the next.
    void tap(const char* action) { objc::send<void>(rootPage(), action); }
};

TEST_F(PanelActions, RespringStartsKillallWithExactlyItsThreeArgumentsAndNoEnvironment) {
    // The device path is mapped into the test's root, so the recording program is put there and
    // the machine's own killall is not touched.
    const auto killall = host("/usr/bin/killall");
    std::filesystem::create_directories(killall.parent_path());
    std::filesystem::copy_file(RECORDING_KILLALL, killall,
                               std::filesystem::copy_options::overwrite_existing);
    // If this process had no environment itself, "envc 0" below would prove nothing.
    ASSERT_TRUE(std::getenv("DUSKVEIL_ROOT"))
        << "this process has an environment, which killall must not get";

    tap("respring");

    // The recorder writes only after a pause: finding its record now shows respring waited.
    std::ifstream record(killall.parent_path() / "killall.record");
    ASSERT_TRUE(record) << "respring returned before killall had ended";
    std::vector<std::string> lines;
    for (std::string line; std::getline(record, line);) lines.push_back(line);
    // The program name counts as an argument: killall, -9 and backboardd make argc 3.
    const std::vector<std::string> expected = {"argc 3", "arg killall", "arg -9", "arg backboardd",
                                               "envc 0"};
    EXPECT_EQ(lines, expected);

    // Cleared first so that an old ECHILD cannot satisfy the check. With WNOHANG, waitpid gives 0
    // for a child still running and a pid for one that ended unreaped; only -1 with ECHILD means
    // that no child is left.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "the child was reaped, no zombie is left";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(PanelActions, RespringWithoutKillallDoesNothing) {
    // Removing a file that is not there is no error, so this works whether or not the fresh root
    // holds a killall.
    std::filesystem::remove(host("/usr/bin/killall"));
    tap("respring");
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(PanelActions, TheSupportMailCarriesTheEncodedSubjectAndAnEmptyBody) {
    tap("openEmail");
    const std::vector<std::string> expected = {std::string("mailto:") +
                                               duskveilsettings::kSupportMailAddress +
                                               "?subject=Duskveil%20Support&body="};
    EXPECT_EQ(openedURLs(), expected);
}

// Records every probe that reaches the application object.
std::vector<std::string> probes;
substrate::Imp<BOOL, id> previousCanOpen;
// Notes the address and passes the question on, so the page still gets the real answer and picks
// its client by it. An argument that is not an NSURL is noted as "(none)".
BOOL recordingCanOpen(id self, SEL cmd, id url) {
    probes.push_back(objc::cast<NSURL>(url) ? objc::cast<NSURL>(url)->absoluteString() : "(none)");
    return previousCanOpen(self, cmd, url);
}

TEST_F(PanelActions, TheProfileOpensInTheFirstClientTheDeviceCanOpen) {
    // The static makes the hook go in once per process. Hooking again would store recordingCanOpen
    // as its own previous method, and the next call would recurse without end.
    static const bool hooked = [] {
        MSHookMessageEx(UIApplication::staticClass(), objc::sel("canOpenURL:"), &recordingCanOpen,
                        &previousCanOpen);
        return true;
    }();
    ASSERT_TRUE(hooked);
    struct Case {
        std::vector<std::string> installed;
        std::string opened;
        std::vector<std::string> asked;
    };
    const std::string web = duskveilsettings::kWebProfileURL;
    const std::vector<std::string> all = {"tweetbot:", "twitterrific:", "tweetings:", "twitter:"};
    // The probes show both the order and where the search stops. With tweetings and twitterrific
    // installed, tweetbot: is refused and twitterrific: accepted, so tweetings: is not asked. With
    // no known client all four are asked and the web profile opens.
    const Case cases[] = {
        {{"tweetbot", "twitter"}, account("tweetbot:///user_profile/"), {"tweetbot:"}},
        {{"twitter"}, account("twitter://user?screen_name="), all},
        {{"tweetings", "twitterrific"},
         account("twitterrific:///profile?screen_name="),
         {"tweetbot:", "twitterrific:"}},
        {{"tweetings"},
         account("tweetings:///user?screen_name="),
         {"tweetbot:", "twitterrific:", "tweetings:"}},
        {{"TweetBot"},
         account("tweetbot:///user_profile/"),
         {"tweetbot:"}},  // schemes compare without case
        {{"mastodon"}, web, all},
        {{}, web, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        // A fresh root drops the apps and opened URLs of the case before, which would otherwise
        // change which client is found.
        TearDown();
        SetUp();
        for (const auto& scheme : c.installed) installApp(scheme + "-client", {scheme});
        probes.clear();
        tap("openTwitter");
        EXPECT_EQ(probes, c.asked);
        EXPECT_EQ(openedURLs(), std::vector<std::string>{c.opened});
    }
}

// Which of the two open calls ran, for each system version.
int olderCalls = 0;
int newerCalls = 0;
substrate::Imp<BOOL, id> previousOpen;
BOOL countingOpen(id self, SEL cmd, id url) {
    ++olderCalls;
    return previousOpen(self, cmd, url);
}
substrate::Imp<void, id, id, id> previousOpenWithOptions;
// Checks the arguments before passing the call on. A nil options argument fails as well, because
// the cast then gives no dictionary.
void countingOpenWithOptions(id self, SEL cmd, id url, id options, id completion) {
    ++newerCalls;
    auto* given = objc::cast<NSDictionary>(options);
    EXPECT_TRUE(given && given->count() == 0) << "empty options";
    EXPECT_EQ(completion, nil) << "no completion handler";
    previousOpenWithOptions(self, cmd, url, options, completion);
}

TEST_F(PanelActions, AnOldSystemGetsTheOlderOpenCallFromEveryUrlAction) {
    static const bool hooked = [] {
        MSHookMessageEx(UIApplication::staticClass(), objc::sel("openURL:"), &countingOpen,
                        &previousOpen);
        // The newer selector is hooked on modernClass, not on the class used above; on an old
        // system the shared application does not respond to it at all.
        MSHookMessageEx(UIApplication::modernClass(),
                        objc::sel("openURL:options:completionHandler:"), &countingOpenWithOptions,
                        &previousOpenWithOptions);
        return true;
    }();
    ASSERT_TRUE(hooked);
    struct Case {
        const char* version;  // "" leaves SystemVersion.plist absent
        bool older;
    };
    // The change comes at 10.0, and "10.0" sorts before "9.3.5" as text, so the versions must be
    // compared as numbers. A missing version file counts as a new system.
    const Case versions[] = {
        {"9.3.5", true}, {"9.0", true}, {"10.0", false}, {"12.4", false}, {"", false}};
    const char* actions[] = {"openEmail", "openTwitter", "openPackageLink:"};
    for (const Case& v : versions) {
        for (const char* action : actions) {
            SCOPED_TRACE(std::string(v.version) + " " + action);
            TearDown();
            SetUp();
            // The version goes in after SetUp, which replaces the root, and before the application
            // is first asked what it responds to.
            if (*v.version) setSystemVersion(v.version);
            EXPECT_EQ(objc::respondsToSelector(UIApplication::sharedApplication(),
                                               objc::sel("openURL:options:completionHandler:")),
                      !v.older);
            olderCalls = newerCalls = 0;
            if (std::string(action) == "openPackageLink:") {
                auto page = tweaksPage();
                auto rows = objc::send<Ref<objc::Object>>(page, "specifiers");
                auto* list = objc::cast<NSArray>(rows.get());
                // The entry at index 1 is tapped below, so the list must hold at least two.
                ASSERT_TRUE(list && list->count() > 1);
                objc::send<void>(page, action, list->objectAtIndex(1));
            } else {
                tap(action);
            }
            // The two counts together allow one open call per tap, so an action that tried both
            // calls would fail here.
            EXPECT_EQ(olderCalls, v.older ? 1 : 0);
            EXPECT_EQ(newerCalls, v.older ? 0 : 1);
            EXPECT_EQ(openedURLs().size(), 1u);
        }
    }
}

}  // namespace
