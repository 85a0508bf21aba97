// NSLog: one formatted line to the system log (syslog) and to stderr.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Format.h"

namespace foundation {

// Writes one line (without its line end) to syslog, to stderr and to every installed capture.
void logLine(const std::string& line);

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
