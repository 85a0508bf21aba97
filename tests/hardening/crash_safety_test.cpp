// Crash safety of the settings file: the settings page's writer is killed with SIGKILL at
// random moments while another process reads the file without pause, and writes that fail
// leave the old file whole.
#include <sys/mman.h>
#include <sys/syscall.h>

#include <linux/capability.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "injector/settings_store.h"
#include "platform/foundation/BoolValue.h"
#include "platform/foundation/FileWriteCalls.h"
#include "platform/foundation/NSDictionary.h"
#include "tests/hardening/forked_writer.h"
#include "tests/sim/temp_root.h"
#include "tests/support/scripted_file_calls.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hardening::WriteReport;

constexpr const char* kMapsKey = "Settings-com.apple.Maps";

// Counters that a forked reader shares with the test.
struct ReaderCounts {
    std::atomic<std::uint64_t> reads{0};
    std::atomic<std::uint64_t> failures{0};
    std::atomic<bool> stop{false};
};

// The settings file as the test wrote it at first, with "enabled" as a number that each change
// increases, so that every stored value tells which change stored it.
bool holdsWholeSettings(const NSDictionary* settings) {
    return settings && objc::cast<NSNumber>(settings->objectForKey("enabled")) &&
           foundation::boolValue(settings->objectForKey("noctisIntegration")) &&
           foundation::boolValue(settings->objectForKey(kMapsKey));
}

std::int64_t storedValue(const NSDictionary* settings) {
    return objc::cast<NSNumber>(settings->objectForKey("enabled"))->integerValue();
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CrashSafety : public ::testing::Test {
  protected:
    sim::testing::TempRoot root;
    fs::path file = root.host(std::string(duskveil::kSettingsPath));
    sim::SettingsPage page = sim::openSettingsEntry().value();
    PSSpecifier* enabledRow = hardening::rowWithKey(page, "enabled");

    void SetUp() override {
        ASSERT_NE(enabledRow, nullptr) << "the root page has a row for \"enabled\"";
        auto settings = NSMutableDictionary::dictionary();
        settings->setObject(NSNumber::numberWithInteger(0), "enabled");
        settings->setObject(NSNumber::numberWithBool(true), "noctisIntegration");
        settings->setObject(NSNumber::numberWithBool(true), kMapsKey);
        ASSERT_TRUE(settings->writeToFile(duskveil::kSettingsPath, true));
    }

    // Changes the row to `value` in a child that `prepare` sets up first; the child's status.
    int changeInChild(std::int64_t value, const std::function<void()>& prepare) {
        hardening::ForkedChild child([&](int) {
            prepare();
            hardening::changeRow(enabledRow, NSNumber::numberWithInteger(value));
        });
        return child.wait();
    }
};

TEST_F(CrashSafety, AWriterKilledAtRandomMomentsLeavesTheOldOrTheNewFile) {
    // The reader: another process parsing the file as fast as it can.
    void* shared = ::mmap(nullptr, sizeof(ReaderCounts), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* counts = new (shared) ReaderCounts;
    hardening::ForkedChild reader([&](int) {
        while (!counts->stop.load()) {
            auto settings = NSDictionary::dictionaryWithContentsOfFile(duskveil::kSettingsPath);
            if (!holdsWholeSettings(settings.get())) counts->failures.fetch_add(1);
            counts->reads.fetch_add(1);
        }
    });

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 3000);  // a change takes about a millisecond
    int keptOld = 0, tookNew = 0;       // how the kills fell: before or after a change took effect
    std::int64_t inFile = 0, next = 1;  // what the file holds; the value the next change stores
    for (int kill = 0; kill < 2'000; ++kill) {
        hardening::ForkedChild writer([&](int report) {
            for (std::int64_t value = next;; ++value) {
                hardening::sendReport(report, {WriteReport::Starting, value});
                hardening::changeRow(enabledRow, NSNumber::numberWithInteger(value));
                hardening::sendReport(report, {WriteReport::Stored, value});
            }
        });
        WriteReport report{};
        ASSERT_EQ(::read(writer.report(), &report, sizeof report), ssize_t{sizeof report});
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(writer.pid(), SIGKILL);
        ASSERT_EQ(writer.wait(), 128 + SIGKILL);

        // The values the file may hold: the last one stored, or the one being stored.
        std::int64_t oldValue = inFile, newValue = report.value;
        while (::read(writer.report(), &report, sizeof report) == ssize_t{sizeof report}) {
            if (report.kind == WriteReport::Stored) oldValue = report.value;
            newValue = report.value;
        }
        auto settings = NSDictionary::dictionaryWithContentsOfFile(duskveil::kSettingsPath);
        ASSERT_TRUE(holdsWholeSettings(settings.get()))
            << "after kill " << kill << " (seed " << seed << ")";
        const std::int64_t stored = storedValue(settings.get());
        ASSERT_TRUE(stored == oldValue || stored == newValue)
            << "after kill " << kill << " the file holds " << stored << ", neither the old value "
            << oldValue << " nor the new " << newValue << " (seed " << seed << ")";
        if (oldValue != newValue) ++(stored == oldValue ? keptOld : tookNew);
        inFile = stored;
        next = newValue + 1;
    }
    EXPECT_GT(keptOld, 0) << "no kill fell before a change took effect";
    EXPECT_GT(tookNew, 0) << "no kill fell after a change took effect";

    counts->stop.store(true);
    EXPECT_EQ(reader.wait(), 0);
    EXPECT_GT(counts->reads.load(), 2'000u) << "the reader hardly read";
    EXPECT_EQ(counts->failures.load(), 0u) << "unreadable or partial reads";
    ::munmap(shared, sizeof(ReaderCounts));
}

// Drops the capabilities that let root write into any folder, so that a folder's permissions
// bind this process as they bind the mobile user. Nothing to drop for an ordinary user.
bool dropFileOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(CrashSafety, AChangeThatCannotBeWrittenLeavesTheOldFileWhole) {
    const std::string before = bytesOf(file);
    const fs::path folder = file.parent_path();
    struct Case {
        const char* what;
        std::function<void()> prepare;  // run in the writing child before the change
    };
    const Case cases[] = {
        {"a folder that cannot be written",
         [&] {
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
             if (!dropFileOverrides()) ::_exit(3);
         }},
        {"no space for the new file",
         [] {
             // First run in the writing child: the parent's writes stay as they are.
             static support::testing::ScriptedFileCalls calls;
             calls.failWith = ENOSPC;
             calls.failWhen = [](const support::testing::ScriptedFileCalls::Call& call) {
                 return call.kind == "write";
             };
             static foundation::detail::ReplacedFileWriteCalls replaced(calls);
         }},
        {"the new file cannot be flushed to the disk",
         [] {
             static support::testing::ScriptedFileCalls calls;
             calls.failWhen = [](const support::testing::ScriptedFileCalls::Call& call) {
                 return call.kind == "fsync";
             };
             static foundation::detail::ReplacedFileWriteCalls replaced(calls);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(changeInChild(42, c.prepare), 0) << "the page's change returns quietly";
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1)
            << "a temporary file was left beside the settings";
    }
    // The same change, written: the cases above failed for their reason only.
    EXPECT_EQ(changeInChild(42, [] {}), 0);
    auto settings = NSDictionary::dictionaryWithContentsOfFile(duskveil::kSettingsPath);
    ASSERT_TRUE(holdsWholeSettings(settings.get()));
    EXPECT_EQ(storedValue(settings.get()), 42);
}

}  // namespace
