// The settings page's writer in a process of its own: the test process loads the real
// duskveilsettings bundle the way the Settings host does (through its PreferenceLoader entry),
// then forks children that change the "enabled" row through setPreferenceValue:specifier:.
// A child reports each change on a pipe before and after it makes it, so the test knows,
// after killing it, which values the file may hold.
//
// fork() copies only the calling thread: the test process forks only while it runs no other
// thread (the property-list reader's parsing thread is joined before each read returns).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/preferences/PSSpecifier.h"
#include "sim/settings/settings_host.h"

namespace hardening {

// The row of the root page that stores `key`, with its target and setter.
inline PSSpecifier* rowWithKey(const sim::SettingsPage& page, std::string_view key) {
    auto rows = objc::send<objc::Ref<objc::Object>>(page.controller(), "specifiers");
    auto* list = objc::cast<NSArray>(rows.get());
    if (!list) return nullptr;
    for (const auto& object : list->objects()) {
        auto* row = objc::cast<PSSpecifier>(object.get());
        auto* rowKey = row ? objc::cast<NSString>(row->propertyForKey("key")) : nullptr;
        if (rowKey && rowKey->utf8() == key) return row;
    }
    return nullptr;
}

// What the settings app does when the user changes the row: the value through its setter.
inline void changeRow(PSSpecifier* row, objc::Ref<objc::Object> value) {
    objc::send<void>(row->target(), row->setter(), value.get(), row);
}

// A forked child running `work`, which gets the write end of a report pipe; killed and
// reaped when the object goes.
class ForkedChild {
  public:
    explicit ForkedChild(const std::function<void(int report)>& work) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            work(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        report_ = fds[0];
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;
    ~ForkedChild() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        ::close(report_);
    }

    pid_t pid() const noexcept { return pid_; }
    int report() const noexcept { return report_; }

    // Waits for the child; its exit status, or 128 + the signal that ended it.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    int report_ = -1;
    bool reaped_ = false;
};

// One report of a writing child: it is about to store `value`, or has stored it.
struct WriteReport {
    enum Kind : std::uint8_t { Starting, Stored } kind;
    std::int64_t value;
};

inline void sendReport(int fd, WriteReport report) {
    (void)!::write(fd, &report, sizeof report);  // a pipe write this small is whole
}

}  // namespace hardening
