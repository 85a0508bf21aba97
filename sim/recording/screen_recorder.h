// `duskveil record`: the screens of running apps over a span of time as one animated WebP,
// as `simctl io recordVideo` records a simulator. Each tick asks every app for a frame (a
// display pass of its own, so a settings change made meanwhile shows as it happens); apps
// recorded together stand side by side. A tick at which no screen changed adds nothing: the
// frame before simply lasts longer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sim/result.h"

namespace sim::recording {

struct RecordingRequest {
    std::vector<std::string> bundleIds;  // left to right
    std::chrono::milliseconds length{5000};
    unsigned fps = 10;
    unsigned scale = 1;
    // Called once the first frame of every app is in: the recording runs from then on.
    std::function<void()> started;
    // When given and set, the recording ends at the next frame's time (Ctrl-C) with the screens
    // as they are then, and what was recorded is written.
    const std::atomic<bool>* stop = nullptr;
};

struct RecordingSummary {
    std::size_t ticks = 0;          // frames asked of the apps, per app
    std::size_t framesEncoded = 0;  // pictures that differed from the one before
    std::size_t width = 0, height = 0;
    std::size_t bytes = 0;
    std::vector<std::string> lost;  // apps that stopped answering at some point
};

// Records and writes the file at `outPath` atomically; an Error says what stopped it (an
// app not running, a file that cannot be written), and then no file is written.
Result<RecordingSummary> record(const RecordingRequest& request, const std::string& outPath);

}  // namespace sim::recording
