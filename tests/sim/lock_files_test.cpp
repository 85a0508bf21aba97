// The device's lock files (the Settings app's, the package database's, the boot's) are the
// device user's alone: made 0600, narrowed to 0600 when found wider, refused without waiting
// when another user owns them, and opened beneath the root (a link or a FIFO there is refused).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/backboardd/boot_lock.h"
#include "sim/device/packages/package_installer.h"
#include "sim/settings/settings_app_lock.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The owner refusal expected further down spells this number out in its text, so the two must
// change together.
constexpr uid_t kNobody = 65534;

// One row per lock file, so both tests put every lock through the same checks. The text in what
// only labels failures.
struct Lock {
    const char* what;
    const char* devicePath;
    // Takes the lock and gives it back: an empty message, or the error's.
    std::function<std::string()> take;
};

const Lock kLocks[] = {
    {"the Settings app's lock", "/var/run/duskveil/settings-app.lock",
     [] {
         // The lock is a local, so it ends with the lambda and the next call to take starts
         // afresh.
         sim::Result<sim::SettingsAppLock> lock = sim::SettingsAppLock::take();
         return lock ? std::string() : lock.error().message;
     }},
    {"the boot lock", "/var/run/duskveil/boot.lock",
     [] {
         auto lock = sim::BootLock::acquire();
         if (!lock) return lock.error().message;
         // Success has two levels: a result without an error may still hold an empty lock, which
         // is reported as text so that it cannot pass for a lock taken.
         return *lock ? std::string() : std::string("held by another process");
     }},
    {"the boot's start lock", "/var/run/duskveil/boot-start.lock",
     [] {
         auto lock = sim::BootStartLock::acquire();
         if (!lock) return lock.error().message;
         return *lock ? std::string() : std::string("held by another process");
     }},
    {"the package database's lock", "/var/lib/dpkg/lock",
     [] {
         // Removing a package that is not there takes the lock, then finds nothing to remove.
         auto removed = sim::packages::removePackage(device::root(), "com.example.absent");
         const std::string message = removed ? "" : removed.error().message;
         // Only the "is not installed" error counts as success, since it shows the lock step was
         // passed; a refused lock keeps its own message.
         return message.find("is not installed") != std::string::npos ? std::string() : message;
     }},
};

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    // lstat does not follow links, so a link reports its own type. The type bits are kept, and a
    // missing file gives 0, which matches no expected mode.
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(LockFiles, MadeAndNarrowedTo0600) {
    sim::testing::TempRoot root;
    for (const Lock& lock : kLocks) {
        const fs::path file = root.host(lock.devicePath);
        fs::remove(file);
        EXPECT_EQ(lock.take(), "") << lock.what;
        EXPECT_EQ(modeOf(file), S_IFREG | 0600) << lock.what << " was made wider";
        // Each mode adds bits for the group, for others or for both: 0640 opens only the group's
        // side, 0604 only the others'. Every round widens the file again before taking the lock.
        for (mode_t wider : {0644, 0640, 0666, 0604}) {
            ASSERT_EQ(::chmod(file.c_str(), wider), 0);
            EXPECT_EQ(lock.take(), "") << lock.what;
            EXPECT_EQ(modeOf(file), S_IFREG | 0600) << lock.what << " stayed " << std::oct << wider;
        }
    }
}

TEST(LockFiles, AnotherUsersOrAStrangeOneIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    struct Trap {
        const char* what;
        std::function<void(const fs::path&)> lay;
        const char* said;
    };
    const Trap traps[] = {
        {"another user's file",
         [](const fs::path& file) {
             fs::remove(file);
             int fd = ::open(file.c_str(), O_RDONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             // The test runs as root, which permission bits do not stop, so the refusal has to
             // come from a check of the owner.
             ASSERT_EQ(::fchown(fd, kNobody, kNobody), 0);
             ::close(fd);
         },
         "is owned by uid 65534, not by this user"},
        {"a link to a file outside",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink("/etc/hostname", file);
         },
         "is a link"},
        {"a FIFO",
         [](const fs::path& file) {
             fs::remove(file);
             // Mode and owner are already right here, leaving the file's type as the only ground
             // for refusal.
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         "is a FIFO"},
    };
    sim::testing::TempRoot root;
    for (const Lock& lock : kLocks) {
        for (const Trap& trap : traps) {
            const fs::path file = root.host(lock.devicePath);
            // The trap is laid before the lock is first taken, so the directory may not exist yet.
            fs::create_directories(file.parent_path());
            trap.lay(file);
            // A refusal must leave the file alone: narrowing another user's 0644 file to 0600
            // before checking its owner would show up here.
            const mode_t before = modeOf(file);
            EXPECT_THAT(lock.take(), HasSubstr(trap.said)) << lock.what << ", " << trap.what;
            EXPECT_EQ(modeOf(file), before) << lock.what << ", " << trap.what << " was changed";
            fs::remove(file);
        }
    }
}

}  // namespace
