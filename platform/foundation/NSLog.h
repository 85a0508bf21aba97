// NSLog: one formatted line to the system log and to stderr. The system log is the host's
// syslog until a process names its own (a simulated device's, with setSystemLog).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Format.h"

namespace foundation {

// Writes one line (without its line end) to the system log, to stderr (unless turned off)
// and to every installed capture.
void logLine(const std::string& line);

// Where this process's system log is: `append` takes each line instead of the host's syslog.
// An empty function gives the host's syslog back. Set before other threads log.
void setSystemLog(std::function<void(const std::string&)> append);
// Whether logged lines are also written to stderr (on by default).
void setLogToStderr(bool on);

// While alive, every logged line of this process is also appended to lines(); for tests.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines() const;
    struct State;

  private:
    std::unique_ptr<State> state_;  // registered with the log while alive
};

}  // namespace foundation

template <class... Args>
void NSLog(std::string_view format, const Args&... args) {
    foundation::logLine(foundation::format(format, args...));
}
