#include "platform/foundation/FileWriteCalls.h"

#include <atomic>

namespace foundation::detail {

namespace {

// Null means the kernel's. Release and acquire: a writer on another thread sees the replaced
// object whole.
std::atomic<support::FileSystemCalls*> replaced{nullptr};

}  // namespace

support::FileSystemCalls& fileWriteCalls() {
    support::FileSystemCalls* calls = replaced.load(std::memory_order_acquire);
    return calls ? *calls : support::systemFileCalls();
}

ReplacedFileWriteCalls::ReplacedFileWriteCalls(support::FileSystemCalls& calls)
    : previous_(replaced.exchange(&calls, std::memory_order_acq_rel)) {}

ReplacedFileWriteCalls::~ReplacedFileWriteCalls() {
    replaced.store(previous_, std::memory_order_release);
}

}  // namespace foundation::detail
