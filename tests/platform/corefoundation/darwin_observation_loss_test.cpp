// Observations whose socket is lost, or cannot be made, are made again, and the log says so
// once per loss: the notify folder removed, the notify folder replaced by a file for a while,
// and too few descriptors when the name is first observed.
#include <sys/resource.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/corefoundation/DarwinCenter.h"
#include "platform/corefoundation/NotifyFolder.h"
#include "platform/foundation/NSLog.h"
#include "tests/fixtures/temp_device_root.h"
#include "tests/platform/corefoundation/delivery_counter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void post(const std::string& name) {
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                         NSString::string(name), nullptr, nullptr, true);
}

std::size_t linesWith(const foundation::LogCapture& log, const std::string& text) {
    auto lines = log.lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](auto& line) {
        return line.find(text) != std::string::npos;
    }));
}

bool waitForLine(const foundation::LogCapture& log, const std::string& text) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        if (linesWith(log, text) > 0) return true;
    }
    return false;
}

// The retries of this process come every 20 ms instead of every second: set before the
// centre first reads it, when the program starts.
const bool shortRetries =
    ::setenv(corefoundation::detail::DarwinCenter::kRetryVariable, "20", 1) == 0;

// True once the delivery thread has looked at its observations again, after the loss was
// said. While a loss lasts the thread retries by itself; once it is mended at once, a file
// removed in the name's folder makes the thread look.
bool lookedAgain(const fs::path& folder) {
    auto& center = corefoundation::detail::DarwinCenter::shared();
    const std::uint64_t before = center.looksTaken();
    std::error_code ignored;
    std::ofstream(folder / "poke").close();
    fs::remove(folder / "poke", ignored);
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(1ms)) {
        if (center.looksTaken() > before) return true;
    }
    return false;
}

// Holds every descriptor this process may still open, under a lowered limit, while alive.
class DescriptorsExhausted {
  public:
    DescriptorsExhausted() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
    }
    ~DescriptorsExhausted() {
        for (int fd : held_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

  private:
    rlimit saved_{};
    std::vector<int> held_;
};

struct LossCase {
    std::string name;  // the notification name, one per case
    // Takes the observation's socket away: after the name is observed, or around the first
    // observation when `aroundObserving` is set. Undoes what keeps it away when it returns
    // (for a loss that lasts, the caller waits for a retry first).
    std::function<std::function<void()>(const fs::path& notifyFolder)> lose;
    bool aroundObserving;
    std::string firstLine;  // what the log says when the loss is found
    std::string lastLine;   // what the log says when the observation is made again
};

TEST(DarwinObservationLoss, ALostObservationIsSaidOnceAndMadeAgain) {
    testing_support::TempDeviceRoot root{testing_support::kPreferencesFolder};
    static auto& warmUp = leaked<DeliveryCounter>();
    warmUp.observe("warm-up");  // the centre and its thread exist before descriptors run out
    const std::vector<LossCase> cases = {
        {"removed",
         [](const fs::path& notify) {
             fs::remove_all(notify);
             return std::function<void()>([] {});
         },
         false, "the socket observing removed was removed; observing it again",
         "the socket observing removed was removed"},
        {"blocked",
         [](const fs::path& notify) {
             fs::remove_all(notify);
             std::ofstream(notify) << "a file where the notify folder belongs";
             return std::function<void()>([notify] { fs::remove(notify); });
         },
         false, "cannot observe blocked any longer", "observing blocked again"},
        {"no-descriptors",
         [](const fs::path&) {
             // Held in place, not on the heap behind a shared count: while no descriptor is
             // left, UndefinedBehaviorSanitizer cannot check a type it meets for the first time.
             static std::optional<DescriptorsExhausted> exhausted;
             exhausted.emplace();
             return std::function<void()>([] { exhausted.reset(); });
         },
         true, "cannot observe no-descriptors: cannot", "observing no-descriptors again"},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::LogCapture log;
        const fs::path notify = corefoundation::detail::notifyFolderFor(c.name).parent_path();
        auto& counter = leaked<DeliveryCounter>();
        std::function<void()> undo;
        if (c.aroundObserving) {
            undo = c.lose(notify);
            counter.observe(c.name);
        } else {
            counter.observe(c.name);
            post(c.name);
            ASSERT_TRUE(counter.waitFor(1)) << "heard before the loss";
            undo = c.lose(notify);
        }
        ASSERT_TRUE(waitForLine(log, c.firstLine));
        ASSERT_TRUE(lookedAgain(corefoundation::detail::notifyFolderFor(c.name)))
            << "at least one more look, which must say nothing more";
        EXPECT_EQ(linesWith(log, c.firstLine), 1u);
        undo();
        ASSERT_TRUE(waitForLine(log, c.lastLine)) << "made again";
        const int before = counter.count();
        post(c.name);
        EXPECT_TRUE(counter.waitFor(before + 1)) << "a post after the loss is heard";
        EXPECT_EQ(linesWith(log, c.lastLine), 1u);
    }
}

// The retry's period: milliseconds from 1 to 60,000 in plain decimal, else a second.
TEST(DarwinObservationLoss, TheRetryPeriodSetting) {
    using corefoundation::detail::DarwinCenter;
    using std::chrono::milliseconds;
    const std::pair<const char*, milliseconds> cases[] = {
        {nullptr, milliseconds(1000)},
        {"", milliseconds(1000)},
        {"50", milliseconds(50)},
        {"1", milliseconds(1)},
        {"60000", milliseconds(60000)},
        {"0", milliseconds(1000)},
        {"-5", milliseconds(1000)},
        {"60001", milliseconds(1000)},
        {"20ms", milliseconds(1000)},
        {"abc", milliseconds(1000)},
        {"99999999999999999999", milliseconds(1000)},
    };
    for (const auto& [text, period] : cases)
        EXPECT_EQ(DarwinCenter::retryIntervalFrom(text), period) << (text ? text : "(unset)");
}

}  // namespace
