#include "sim/recording/screen_recorder.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "sim/recording/animated_webp.h"
#include "sim/recording/app_frames.h"
#include "support/atomic_write.h"

namespace sim::recording {

namespace {

using Clock = std::chrono::steady_clock;

// Apps recorded together: one cell each, left to right (in rows only when one row would be
// wider than WebP allows), on a dark ground, so every screen's edge shows.
constexpr std::size_t kGapPerScale = 8;
constexpr std::uint8_t kGround = 24;

class Layout {
  public:
    // Cells as large as the largest first picture; the canvas keeps that size throughout.
    Layout(const std::vector<AppFrames>& apps, unsigned scale) {
        for (const AppFrames& app : apps) {
            cellWidth_ = std::max(cellWidth_, app.picture().width);
            cellHeight_ = std::max(cellHeight_, app.picture().height);
        }
        gap_ = apps.size() > 1 ? kGapPerScale * scale : 0;
        const std::size_t fit =
            kMaxWebpSide > gap_ ? (kMaxWebpSide - gap_) / (cellWidth_ + gap_) : 0;
        columns_ = std::clamp<std::size_t>(fit, 1, apps.size());
        const std::size_t rows = (apps.size() + columns_ - 1) / columns_;
        width_ = gap_ + columns_ * (cellWidth_ + gap_);
        height_ = gap_ + rows * (cellHeight_ + gap_);
    }

    MapPicture compose(const std::vector<AppFrames>& apps) const {
        MapPicture canvas;
        canvas.width = width_;
        canvas.height = height_;
        canvas.rgba.assign(width_ * height_ * 4, kGround);
        for (std::size_t i = 3; i < canvas.rgba.size(); i += 4) canvas.rgba[i] = 255;
        for (std::size_t n = 0; n < apps.size(); ++n)
            sim::maps::drawing::placePicture(canvas, apps[n].picture(),
                                             gap_ + (n % columns_) * (cellWidth_ + gap_),
                                             gap_ + (n / columns_) * (cellHeight_ + gap_));
        return canvas;
    }

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }

  private:
    std::size_t cellWidth_ = 0, cellHeight_ = 0, gap_ = 0, columns_ = 1;
    std::size_t width_ = 0, height_ = 0;
};

int millisecondsSince(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// What would make the file impossible to write, found before anything is recorded.
Status checkTarget(const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return failure("cannot write \"" + target.string() + "\": it is not a regular file");
    if (!std::filesystem::is_directory(target.parent_path(), error))
        return failure("cannot write \"" + target.string() + "\": its folder does not exist");
    return {};
}

}  // namespace

Result<RecordingSummary> record(const RecordingRequest& request, const std::string& outPath) {
    if (request.bundleIds.empty()) return failure("no app is running to record");
    if (Status writable = checkTarget(outPath); !writable) return std::move(writable).error();
    if (request.fps == 0 || request.length.count() <= 0)
        return failure("a recording needs a length and a frame rate");
    std::vector<AppFrames> apps;
    for (const std::string& bundleId : request.bundleIds) {
        Result<AppFrames> frames = AppFrames::open(bundleId, request.scale);
        if (!frames) return std::move(frames).error();
        apps.push_back(std::move(*frames));
    }
    const Layout layout(apps, request.scale);
    Result<AnimationEncoder> encoder = AnimationEncoder::start(layout.width(), layout.height());
    if (!encoder) return std::move(encoder).error();

    RecordingSummary summary;
    summary.width = layout.width();
    summary.height = layout.height();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                        static_cast<long>(request.fps);
    const std::size_t ticks = std::max<std::size_t>(
        1, static_cast<std::size_t>(request.length.count() * request.fps / 1000));
    if (request.started) request.started();
    const Clock::time_point start = Clock::now();
    MapPicture shown;  // the picture the animation shows now
    std::vector<bool> wasLost(apps.size(), false);
    int lastTimestamp = -1;
    for (std::size_t tick = 0; tick < ticks; ++tick) {
        std::this_thread::sleep_until(start + period * static_cast<long>(tick));
        // A stop takes the screens once more, as they are then, and ends the recording.
        const bool stopping = request.stop && request.stop->load(std::memory_order_relaxed);
        const int timestamp = tick == 0 ? 0 : std::max(lastTimestamp + 1, millisecondsSince(start));
        bool changed = tick == 0;  // the first frames came with the connections
        for (std::size_t n = 0; n < apps.size(); ++n) {
            if (tick > 0) changed = apps[n].next() || changed;
            if (apps[n].lost() && !wasLost[n]) {
                wasLost[n] = true;
                summary.lost.push_back(apps[n].bundleId());
            }
        }
        ++summary.ticks;
        MapPicture canvas;
        // An app met again on a new connection sends its picture whole, changed or not.
        if (changed && (canvas = layout.compose(apps)).rgba != shown.rgba) {
            if (Status added = encoder->add(canvas, timestamp); !added)
                return std::move(added).error();
            lastTimestamp = timestamp;
            shown = std::move(canvas);
        }
        if (stopping) break;
    }
    // The last frame lasts until the recording's end: its full length, or now when stopped.
    const int end = std::max(lastTimestamp + 1, summary.ticks == ticks
                                                    ? static_cast<int>(request.length.count())
                                                    : millisecondsSince(start));
    Result<std::vector<std::uint8_t>> bytes = encoder->finish(end);
    if (!bytes) return std::move(bytes).error();
    summary.framesEncoded = encoder->framesAdded();
    summary.bytes = bytes->size();

    support::AtomicWriteOptions options;
    options.mode = 0666;  // as any new file of the user's, narrowed by the umask
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (support::AtomicWrite written = support::writeFileAtomically(outPath, data, options);
        !written)
        return failure("cannot write \"" + outPath + "\": " + written.error().message);
    return summary;
}

}  // namespace sim::recording
