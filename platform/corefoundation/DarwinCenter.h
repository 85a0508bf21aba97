// The Darwin notification centre of this process: observations as datagram sockets in the
// name's folder (NotifyFolder.h), one delivery thread that polls them, and posts that send one
// datagram to every socket of the name's folder.
#pragma once

#include <chrono>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/corefoundation/CFNotificationCenter.h"

namespace corefoundation::detail {

class DarwinCenter {
  public:
    // The longest name a datagram carries whole; longer names can be neither posted nor observed.
    static constexpr std::size_t kLongestName = 4096;
    // How often, in milliseconds (1 to 60,000), an observation that has no socket tries again;
    // a second when unset or not such a number. Read once, at the process's first use.
    static constexpr char kRetryVariable[] = "DUSKVEIL_NOTIFY_RETRY_MS";
    // The period a value of kRetryVariable sets (none: unset).
    static std::chrono::milliseconds retryIntervalFrom(const char* text);

    // The one centre of the process; it and its delivery thread live until the process ends.
    static DarwinCenter& shared();

    // Why the centre cannot carry `name` at all, or none when it can.
    static std::optional<std::string> nameRefusal(std::string_view name);

    // Binds a new socket in the name's folder and has the delivery thread watch it, starting
    // the thread on first use. Answers none once the name is observed, else what is wrong.
    // A name the centre refuses is not observed at all. Any other failure (the folder or the
    // socket cannot be made: no space, too few descriptors) is said once in the log and the
    // observation is kept: the delivery thread makes it again as soon as it can. The same
    // holds for an observation whose socket is removed later (its folder deleted, say).
    std::optional<std::string> addObserver(CFNotificationCenterRef center, const void* observer,
                                           CFNotificationCallback callback, std::string_view name);

    // Ends every observation of `name` that `observer` made: their sockets are closed and
    // removed from the name's folder before this returns, and no later post reaches them.
    void removeObserver(const void* observer, std::string_view name);

    // One datagram, without blocking, to each socket in the name's folder. A socket whose
    // process has ended (the send is refused) is removed; one whose queue is full is skipped,
    // since its owner has a notification of this name still to deliver.
    void post(std::string_view name);

    // How often the delivery thread has looked at every observation so far (after a change
    // in a watched folder, and then every retry period while one has no socket), for tests
    // that wait for a retry instead of for a period.
    std::uint64_t looksTaken() const;

    struct State;

  private:
    DarwinCenter();
    State& state_;
};

}  // namespace corefoundation::detail
