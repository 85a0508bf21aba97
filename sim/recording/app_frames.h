// One running app's screen as a recorder sees it: frames asked for over the app's line
// protocol, each after a display pass of the app's own, with pixels only when the picture
// changed since the frame the recorder holds.
#pragma once

#include <optional>
#include <string>

#include "sim/live/app_link.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/result.h"

namespace sim::recording {

class AppFrames {
  public:
    // Connects to the app and takes its first frame; an Error when it does not run or answer.
    static Result<AppFrames> open(const std::string& bundleId, unsigned scale);

    // Asks for the next frame: true when the picture changed. An app that stopped answering
    // (it ended, a respring) keeps its last picture and is asked again at each frame, on a
    // new connection, until it answers; `lost()` tells whether it is away now.
    bool next();

    const sim::maps::drawing::MapPicture& picture() const { return picture_; }
    const std::string& bundleId() const { return bundleId_; }
    bool lost() const { return !link_; }

  private:
    AppFrames(std::string bundleId, unsigned scale)
        : bundleId_(std::move(bundleId)), scale_(scale) {}
    // One frame request on the current connection: true when pixels came.
    Result<bool> ask();

    std::string bundleId_;
    unsigned scale_;
    std::optional<sim::live::AppLink> link_;
    unsigned long long generation_ = 0;  // of the picture held; 0 before the first
    sim::maps::drawing::MapPicture picture_;
};

}  // namespace sim::recording
