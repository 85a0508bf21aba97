// A running app whose observation of the change notification is taken away (its socket's
// folder deleted, or a file put where the notify folder belongs for a while) observes it again
// by itself, and the next change reaches it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/corefoundation/DarwinCenter.h"
#include "platform/corefoundation/DarwinNotifications.h"
#include "tests/hardening/app_fleet.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// True once some socket is bound in `folder` again, false after the deadline.
bool socketAppears(const fs::path& folder, Clock::duration limit) {
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.is_socket(error)) return true;
        }
    }
    return false;
}

// Takes the notify folder away in one step: renamed aside, then deleted. Deleting it in place
// races the app, which makes the folder again as soon as it sees it go (a removal that is
// preempted midway then finds the folder filled anew and fails).
void removeAtOnce(const fs::path& notify) {
    const fs::path aside = notify.string() + ".lost";
    fs::rename(notify, aside);
    fs::remove_all(aside);
}

// Puts a file where the notify folder belongs. The app may make the folder again between the
// removal and the file's arrival; the file is then renamed in once more until it is in place.
void plantFileAt(const fs::path& notify) {
    const fs::path file = notify.string() + ".file";
    for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
        if (fs::is_directory(notify)) removeAtOnce(notify);
        std::ofstream(file) << "not a folder";
        std::error_code taken;
        fs::rename(file, notify, taken);  // refused when a folder came back in between
        if (fs::is_regular_file(notify)) return;
    }
    FAIL() << "no file could be put at " << notify;
}

// True once the file holds a line with `text`, false after the deadline.
bool fileSays(const fs::path& file, const std::string& text, Clock::duration limit) {
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.find(text) != std::string::npos) return true;
        }
    }
    return false;
}

TEST(LostObservation, ARunningAppObservesAgainAndHearsTheNextChange) {
    const std::string cannotObserve =
        "cannot observe " + std::string(duskveil::kSettingsChangedNotification) + " any longer";
    struct Case {
        const char* what;
        std::function<void(const fs::path& notify)> lose;
        // Undoes the loss, once the app's log (the file) shows what it must have said first.
        std::function<void(const fs::path& notify, const fs::path& appLog)> restore;
        std::string saidOnceBack;  // the app's log line once it observes the name again
    };
    const std::string name(duskveil::kSettingsChangedNotification);
    const Case cases[] = {
        {"the notify folder deleted", removeAtOnce, [](const fs::path&, const fs::path&) {},
         "the socket observing " + name + " was removed; observing it again"},
        {"a file where the notify folder belongs", plantFileAt,
         [&](const fs::path& notify, const fs::path& appLog) {
             EXPECT_TRUE(fileSays(appLog, cannotObserve, 10s))
                 << "the app tried, failed and said so while the file was in place";
             fs::remove(notify);
         },
         "notify: observing " + name + " again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::testing::TempRoot root;
        hardening::installApp(root);
        hardening::writeSettings(false);
        const fs::path appLog = root.path() / "app.log";
        // The retry's period shortened: the test waits for the retry itself, not a second.
        hardening::App app(
            appLog, {std::string(corefoundation::detail::DarwinCenter::kRetryVariable) + "=20"});
        ASSERT_EQ(app.started(), "ready 1");
        ASSERT_EQ(app.night(), "off");
        const fs::path folder = corefoundation::darwinObserverFolder(
            std::string(duskveil::kSettingsChangedNotification));

        c.lose(folder.parent_path());
        c.restore(folder.parent_path(), appLog);
        ASSERT_TRUE(socketAppears(folder, 10s)) << "the app observes the change notification again";
        EXPECT_TRUE(fileSays(appLog, c.saidOnceBack, 10s)) << "and says so";

        hardening::writeSettings(true);
        hardening::postSettingsChanged();
        auto deadline = Clock::now() + 5s;
        while (app.night() != "on" && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(app.night(), "on") << "the change after the loss reached the app";
    }
}

}  // namespace
