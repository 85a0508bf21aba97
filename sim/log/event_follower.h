// Follows the device's event log as `log stream` does: every event appended after it started,
// across the moves aside that keep the log bounded. Any number of followers may read at once;
// a follower only reads, so it never holds a writer up. A follower that falls behind by more
// than two generations of the log (two limits of events between two of its looks, a fiftieth
// of a second apart) loses the oldest of them, since the log keeps no more.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/file_descriptor.h"

namespace sim::log {

class EventFollower {
  public:
    // Starts at the end of the log as it is now (or at its start when `fromStart`).
    explicit EventFollower(std::filesystem::path file, bool fromStart = false);
    EventFollower(const EventFollower&) = delete;
    EventFollower& operator=(const EventFollower&) = delete;

    // The next event, waiting at most `timeout` for one; none when none came. A line past the
    // readers' limits comes as its note (see event_log.h), as does a log file that cannot be
    // read (a FIFO or a link put there), once for each new reason.
    std::optional<nlohmann::ordered_json> next(std::chrono::milliseconds timeout);

  private:
    bool openCurrent();  // opens the file at its path; false when there is none yet
    bool openAt(const std::filesystem::path& file);
    bool readAvailable();  // reads what the open file holds now; true when anything came
    void takeLine(std::string_view line);
    bool movedAside() const;

    std::filesystem::path file_;
    std::string fileName_;  // the name of the file open now, for notes
    support::FileDescriptor fd_;
    ino_t inode_ = 0;
    std::size_t lineNumber_ = 0;   // lines of the open file taken so far
    std::string pending_;          // read, not yet a whole line (at most kEventLineLimit)
    bool pendingTooLong_ = false;  // the line being read passed the limit; its rest is dropped
    std::string lastFault_;        // why the file could not be opened, last time
    std::deque<nlohmann::ordered_json> ready_;  // events and notes not yet handed out
};

}  // namespace sim::log
