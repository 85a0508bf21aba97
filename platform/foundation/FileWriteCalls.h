// The system calls through which this process's property-list files are written
// (NSDictionary's writeToFile:atomically:). The platform library holds the one choice for the
// whole process, so every image in it (host, injector, preference bundle) writes through the
// same calls. Only tests put other calls in place, to make a write fail at a chosen step.
#pragma once

#include "support/file_system_calls.h"

namespace foundation::detail {

// The calls in force: the kernel's, unless a test replaced them.
support::FileSystemCalls& fileWriteCalls();

// Puts `calls` in place for this object's lifetime, then restores the earlier ones. The calls
// must outlive the object and be safe to use from any thread that writes.
class ReplacedFileWriteCalls {
  public:
    explicit ReplacedFileWriteCalls(support::FileSystemCalls& calls);
    ~ReplacedFileWriteCalls();
    ReplacedFileWriteCalls(const ReplacedFileWriteCalls&) = delete;
    ReplacedFileWriteCalls& operator=(const ReplacedFileWriteCalls&) = delete;

  private:
    support::FileSystemCalls* previous_;
};

}  // namespace foundation::detail
