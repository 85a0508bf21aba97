// The Darwin notification centre of this process: observations as datagram sockets in the
// name's folder (NotifyFolder.h), one delivery thread that polls them, and posts that send one
// datagram to every socket of the name's folder.
#pragma once

#include <string_view>

#include "platform/corefoundation/CFNotificationCenter.h"

namespace corefoundation::detail {

class DarwinCenter {
  public:
    // The one centre of the process; it and its delivery thread live until the process ends.
    static DarwinCenter& shared();

    // Binds a new socket in the name's folder and has the delivery thread watch it, starting
    // the thread on first use. Silent when the folder or the socket cannot be made.
    void addObserver(CFNotificationCenterRef center, const void* observer,
                     CFNotificationCallback callback, std::string_view name);

    // One datagram, without blocking, to each socket in the name's folder. A socket whose
    // process has ended (the send is refused) is removed; one whose queue is full is skipped,
    // since its owner has a notification of this name still to deliver.
    void post(std::string_view name);

    struct State;

  private:
    DarwinCenter();
    State& state_;
};

}  // namespace corefoundation::detail
