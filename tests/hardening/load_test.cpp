// Load on the change notification: twenty apps observing while the settings file flips under
// ten thousand posts, and a stopped app that must never hold the poster up.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "tests/hardening/app_fleet.h"

namespace {

using namespace std::chrono_literals;
using hardening::App;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kApps = 20;

// ThreadSanitizer's build instruments every memory access of the poster's own code, which
// multiplies its cost; there the stopped-app test checks the signs of waiting (a voluntary
// switch, the watchdog) but not the duration, which holds for the product's build.
#if defined(__SANITIZE_THREAD__)
constexpr bool kDurationsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kDurationsMeaningful = false;
#else
constexpr bool kDurationsMeaningful = true;
#endif
#else
constexpr bool kDurationsMeaningful = true;
#endif

class Load : public ::testing::Test {
  protected:
    sim::testing::TempRoot root;
    std::vector<std::unique_ptr<App>> apps;

    // Twenty apps switched on, night mode off, each having answered one notification, so
    // that whatever a first delivery sets up is there before descriptors are counted.
    void startApps() {
        hardening::installApp(root);
        hardening::writeSettings(false);
        for (std::size_t i = 0; i < kApps; ++i) apps.push_back(std::make_unique<App>());
        for (auto& app : apps) ASSERT_EQ(app->started(), "ready 1");
        hardening::writeSettings(true);
        hardening::postSettingsChanged();
        ASSERT_TRUE(hardening::appsNotShowing(apps, "on", Clock::now() + 30s).empty());
    }

    void expectAllRunning() {
        for (std::size_t i = 0; i < apps.size(); ++i)
            EXPECT_TRUE(apps[i]->running()) << "app " << i << " died";
    }
};

TEST_F(Load, TwentyAppsFollowTenThousandPostsWhileTheFileFlips) {
    startApps();
    // What each app holds at rest: the least of a few looks, since a reload still under way
    // holds its file for a moment.
    std::vector<int> descriptors(kApps, INT_MAX);
    for (int look = 0; look < 5; ++look, std::this_thread::sleep_for(20ms)) {
        for (std::size_t i = 0; i < kApps; ++i) {
            descriptors[i] = std::min(descriptors[i], apps[i]->descriptorCount());
        }
    }
    ASSERT_GT(descriptors.front(), 3) << "the observer's socket at least";

    // The file flips every tenth post, on and off; the last write, before post 9,990, is off.
    for (int post = 0; post < 10'000; ++post) {
        if (post % 10 == 0) hardening::writeSettings((post / 10) % 2 == 0);
        hardening::postSettingsChanged();
    }
    const auto lastPost = Clock::now();

    // Every app ends on the file's final state within a second of the last post.
    EXPECT_EQ(hardening::appsNotShowing(apps, "off", lastPost + 1s), std::vector<std::size_t>{})
        << "apps still showing night mode a second after the last post";
    expectAllRunning();
    // A leak never gives back what it took, so each app gets a few seconds to be at rest again
    // and must then hold no more than it did before the posts.
    // The judgement is the least count seen while waiting: a second look could catch the app
    // in the middle of another reload, holding the file for a moment.
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const auto settled = Clock::now() + 5s;
        int least = apps[i]->descriptorCount();
        while (least > descriptors[i] && Clock::now() < settled) {
            std::this_thread::sleep_for(10ms);
            least = std::min(least, apps[i]->descriptorCount());
        }
        EXPECT_LE(least, descriptors[i])
            << "app " << i << " leaks descriptors: " << apps[i]->descriptorTargets();
    }
}

// One post, timed from the poster thread: the wall time it took, and whether the thread was
// kept off its CPU meanwhile without waiting itself (the scheduler ran another process, or
// the machine's host did), which says nothing about the post. A post that waits for another
// process always shows as a voluntary context switch.
struct TimedPost {
    Clock::duration took;
    long waits;      // voluntary context switches during the post
    bool disturbed;  // involuntary switches, or a tenth of the time or more off the CPU

    static TimedPost run() {
        rusage before{}, after{};
        timespec cpuBefore{}, cpuAfter{};
        getrusage(RUSAGE_THREAD, &before);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
        const auto start = Clock::now();
        hardening::postSettingsChanged();
        const auto took = Clock::now() - start;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuAfter);
        getrusage(RUSAGE_THREAD, &after);
        const auto onCpu = std::chrono::seconds(cpuAfter.tv_sec - cpuBefore.tv_sec) +
                           std::chrono::nanoseconds(cpuAfter.tv_nsec - cpuBefore.tv_nsec);
        return {took, after.ru_nvcsw - before.ru_nvcsw,
                after.ru_nivcsw != before.ru_nivcsw || onCpu * 10 < took * 9};
    }
};

TEST_F(Load, AStoppedAppNeverHoldsThePosterUp) {
    startApps();
    App& stopped = *apps.front();
    ASSERT_EQ(::kill(stopped.pid(), SIGSTOP), 0);

    // Far more posts than a stopped app's socket queues, so most find its queue full. They are
    // spaced a little, so that the running apps' reloads do not crowd the poster off its CPU
    // every time; a disturbed post is left out of the bound (see TimedPost). A post that
    // waits for the stopped app overruns every time, since the app stays stopped and its queue
    // full; so an undisturbed overrun is posted again at once, up to twice, and only an
    // overrun that repeats, not the spikes of a loaded machine, counts against the bound.
    // A post that waited for the stopped app would wait for ever: the watchdog lets it go
    // (and fails the test) by resuming the app after half a minute.
    std::atomic<bool> posted{false}, heldUp{false};
    std::thread watchdog([&] {
        for (auto end = Clock::now() + 30s; Clock::now() < end; std::this_thread::sleep_for(10ms))
            if (posted.load()) return;
        heldUp.store(true);
        ::kill(stopped.pid(), SIGCONT);
    });
    Clock::duration longest{};
    long waits = 0;
    int measured = 0;
    // The file flips every fiftieth of the first 600 posts; the last write, before post 550,
    // is off. On a loaded machine many posts are disturbed, so posting goes on (without
    // writes) until enough ran undisturbed to bound their duration.
    constexpr int kFlippingPosts = 600, kMostPosts = 6000, kEnoughMeasured = 100;
    for (int post = 0; post < kFlippingPosts || (measured < kEnoughMeasured && post < kMostPosts);
         ++post) {
        if (post < kFlippingPosts && post % 50 == 0) hardening::writeSettings((post / 50) % 2 == 0);
        TimedPost timed = TimedPost::run();
        waits += timed.waits;
        for (int again = 0; again < 2 && !timed.disturbed && timed.took >= 1ms; ++again) {
            timed = TimedPost::run();
            waits += timed.waits;
        }
        if (!timed.disturbed) {
            longest = std::max(longest, timed.took);
            ++measured;
        }
        std::this_thread::sleep_for(2ms);
    }
    posted.store(true);
    watchdog.join();
    ASSERT_FALSE(heldUp.load()) << "a post waited until the stopped app was resumed";
    EXPECT_EQ(waits, 0) << "a post waited";
    EXPECT_GE(measured, kEnoughMeasured) << "too few posts ran undisturbed to bound their duration";
    if (kDurationsMeaningful) {
        EXPECT_LT(longest, 1ms) << "the longest post took "
                                << std::chrono::duration<double, std::micro>(longest).count()
                                << " µs";
    }

    // The others followed meanwhile; the stopped one catches up once it runs again.
    std::vector<std::unique_ptr<App>> running(std::make_move_iterator(apps.begin() + 1),
                                              std::make_move_iterator(apps.end()));
    EXPECT_TRUE(hardening::appsNotShowing(running, "off", Clock::now() + 10s).empty());
    ASSERT_EQ(::kill(stopped.pid(), SIGCONT), 0);
    std::vector<std::unique_ptr<App>> resumed;
    resumed.push_back(std::move(apps.front()));
    EXPECT_TRUE(hardening::appsNotShowing(resumed, "off", Clock::now() + 10s).empty())
        << "the resumed app did not reload";
    apps = std::move(running);
    apps.push_back(std::move(resumed.front()));
    expectAllRunning();
}

}  // namespace
