// One observation of a Darwin notification name: a datagram socket bound in the name's folder
// and what to run for each datagram it receives.
//
// A socket can be lost after it was bound (its file or its folder removed) or never be made
// (no space, too few descriptors). The observation then keeps trying: keep() binds a new socket
// when the old one is gone, and the log says once per loss what happened, so an app never
// stops hearing a name without a word.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "support/file_descriptor.h"
#include "support/socket_folder.h"

namespace corefoundation::detail {

class Observation {
  public:
    Observation(std::string name, CFNotificationCenterRef center, const void* observer,
                CFNotificationCallback callback);
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();

    const std::string& name() const noexcept { return name_; }
    const std::string& folder() const noexcept { return folder_; }
    const void* observer() const noexcept { return observer_; }
    // The bound socket, or -1 while there is none.
    int socket() const noexcept { return socket_.get(); }

    // Runs the callback once, for one delivered datagram; nothing once delivery was stopped.
    void deliver() const;
    // From now on deliver() runs nothing (the observation was removed); any thread may call it.
    void stopDelivering() noexcept { stopped_.store(true, std::memory_order_relaxed); }
    // Closes the socket and removes its file from the folder when it is still the one bound.
    void close();

    // The first binding, made by the caller that adds the observation (which creates the
    // folders as needed). None when bound; else why not, said in the log as well.
    std::optional<std::string> bindFirst();

    // Makes sure a socket is bound where it should be: when it was removed or never made,
    // binds a new one. A new folder is made only inside a run folder that still exists, so an
    // observation never brings back a device root that was deleted. True when bound now.
    bool keep();

    // Whether the bound socket's file is still the one bound, where it was bound.
    bool inPlace() const;

  private:
    std::optional<std::string> bind(bool makeWholePath);
    // Opens the name's folder beneath the root, making it when it is not there yet: the whole
    // path, or (when false) only inside a run folder that still exists. The folder, or why it
    // cannot be had (naming the path: a link or a file in the way is never passed).
    support::Result<support::SocketFolder> openFolder(bool makeWholePath) const;
    void closeSocket();

    std::string name_;
    objc::Ref<foundation::NSString> nameObject_;  // what the callback is given
    CFNotificationCenterRef center_;
    const void* observer_;
    CFNotificationCallback callback_;
    std::string folder_;  // the name's host folder under the root it was observed in
    std::string root_;    // that root, and the folder's path beneath it, for the walk
    std::string beneathRoot_;

    // Changed by the adding thread until the observation is published, then by the delivery
    // thread alone.
    support::FileDescriptor socket_;
    std::string file_;      // the socket's name in the folder
    std::string filePath_;  // folder_ and file_, as lstat and unlink take it
    dev_t fileDevice_ = 0;
    ino_t fileInode_ = 0;
    std::atomic<bool> stopped_{false};
    bool lossReported_ = false;  // the log said the name is not observed; it will say when it is
};

}  // namespace corefoundation::detail
