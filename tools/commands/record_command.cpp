// duskveil record BUNDLE_ID OUT.webp | --all OUT.webp: running apps' screens over a span of
// time as an animated WebP, as `simctl io recordVideo` records a simulator.
#include <signal.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/apps/protocol/command.h"
#include "sim/device/bundle_identifier.h"
#include "sim/live/device_state.h"
#include "sim/recording/screen_recorder.h"
#include "tools/cli/counted.h"
#include "tools/cli/help_formatter.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

// Together these bound a recording to 600 x 60 = 36000 frames.
constexpr double kMaxSeconds = 600;
constexpr unsigned kMaxFps = 60;

// The operands stay in one list because the meaning of the first depends on --all, which may come
// after it on the line. Once checkOptions has passed, back() is the output file in both forms, and
// front() is the bundle identifier when --all is absent.
struct RecordOptions {
    std::vector<std::string> words;  // BUNDLE_ID OUT.webp, or OUT.webp with --all
    bool all = false;
    double seconds = 5;
    unsigned fps = 10;
    unsigned scale = 1;
};

// The count of words is settled first, since the identifier check reads front(), which needs a
// word to be there.
Status checkOptions(const RecordOptions& options) {
    if (options.all && options.words.size() != 1)
        return usageError("--all records every running app: give only OUT.webp");
    if (!options.all && options.words.size() != 2)
        return usageError("give BUNDLE_ID and OUT.webp, or --all and OUT.webp");
    if (!options.all) {
        if (Status valid = sim::checkBundleIdentifier(options.words.front()); !valid) return valid;
    }
    // NaN compares false with both bounds and would slip through them, hence the separate test for
    // a finite number.
    if (!std::isfinite(options.seconds) || options.seconds <= 0 || options.seconds > kMaxSeconds)
        return usageError("--seconds must be more than 0 and at most " +
                          std::to_string(static_cast<int>(kMaxSeconds)));
    if (options.fps < 1 || options.fps > kMaxFps)
        return usageError("--fps must be a whole number from 1 to " + std::to_string(kMaxFps));
    if (options.scale < sim::apps::kMinFrameScale || options.scale > sim::apps::kMaxFrameScale)
        return usageError("--scale must be 1, 2 or 3");
    // Each value can be in range and still leave nothing to record: 0.05 s at 10 fps is half a
    // frame and is refused, while 0.1 s at 10 fps makes one.
    if (options.seconds * options.fps < 1)
        return usageError("--seconds times --fps must make at least one frame");
    return {};
}

// The apps to record, left to right: the one named, or every app that runs, in the order
// the device lists its installed apps.
Result<std::vector<std::string>> appsToRecord(const RecordOptions& options) {
    const sim::live::DeviceState state = sim::live::deviceState();
    if (!state.booted) return failure("the device is not booted (run `duskveil device boot`)");
    // A named app is passed on without a look at whether it runs; only --all filters by process.
    if (!options.all) return std::vector<std::string>{options.words.front()};
    std::vector<std::string> running;
    for (const sim::live::AppProcessState& entry : state.apps)
        if (entry.pid) running.push_back(entry.app.bundleId);
    if (running.empty()) return failure("no app is running on the device");
    return running;
}

// Ctrl-C (or SIGTERM) ends the recording early and keeps what was recorded, as simctl's does.
std::atomic<bool> stopRequested{false};

// A signal handler may do very little, and storing to a lock-free atomic is allowed. Relaxed order
// is enough because the flag announces no other data.
void requestStop(int) {
    stopRequested.store(true, std::memory_order_relaxed);
}

// Both signals share one handler. No flags are set, so a system call that a signal interrupts may
// return early with EINTR instead of being restarted.
void stopOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

// Options are checked before the device is asked for its state, so a mistyped command line is
// reported as such even when nothing is booted.
Outcome recordCommand(const RecordOptions& options) {
    if (Status checked = checkOptions(options); !checked) return std::move(checked).error();
    Result<std::vector<std::string>> apps = appsToRecord(options);
    if (!apps) return std::move(apps).error();
    sim::recording::RecordingRequest request;
    request.bundleIds = std::move(*apps);
    // Rounds instead of truncating, because the product can fall just short of a whole number:
    // 1.005 s gives 1005 ms, not 1004.
    request.length = std::chrono::milliseconds(std::llround(options.seconds * 1000));
    request.fps = options.fps;
    request.scale = options.scale;
    request.stop = &stopRequested;
    // Holds references to two objects that outlive the record() call below, so it must not be kept
    // beyond this function. The notice goes to stderr, leaving standard output to the summary.
    request.started = [&request, &options] {
        std::fprintf(stderr, "recording %s for %.1f s at %u fps (Ctrl-C ends it early)\n",
                     counted(request.bundleIds.size(), "app", "apps").c_str(), options.seconds,
                     options.fps);
    };
    // Must come before the recording starts: from here on Ctrl-C sets the flag, where the default
    // action would end the process and lose the frames so far.
    stopOnInterrupt();
    const std::filesystem::path out = std::filesystem::absolute(options.words.back());
    Result<sim::recording::RecordingSummary> made = sim::recording::record(request, out.string());
    if (!made) return std::move(made).error();
    // An app that stopped answering is worth a note but does not fail the command, as the
    // recording was still made.
    for (const std::string& lost : made->lost)
        std::fprintf(stderr,
                     "note: %s stopped answering during the recording; its last frame "
                     "stays on screen until it answers again\n",
                     lost.c_str());
    std::printf(
        "%s: %zu x %zu, %s at %u fps asked of %s, %zu encoded (the rest unchanged), %zu bytes\n",
        out.c_str(), made->width, made->height, counted(made->ticks, "frame", "frames").c_str(),
        options.fps, counted(request.bundleIds.size(), "app", "apps").c_str(), made->framesEncoded,
        made->bytes);
    return kSuccess;
}

}  // namespace

void addRecordCommand(CLI::App& app) {
    // The parser fills these fields after this function has returned, so the options live on the
    // heap and the action's copy of the pointer keeps them alive.
    auto options = std::make_shared<RecordOptions>();
    CLI::App* record = app.add_subcommand(
        "record",
        "Record an app's screen (or every running app's, side by side) as an animated "
        "WebP; a frame that did not change is not stored again");
    // Accepts one or two words, as the parser cannot tie the count to --all; checkOptions does
    // that afterwards.
    record->add_option("OUT", options->words, "BUNDLE_ID OUT.webp, or OUT.webp with --all")
        ->required()
        ->expected(1, 2);
    setOperands(*record, "[BUNDLE_ID] OUT");
    record->add_flag("--all", options->all, "Every running app, side by side");
    record->add_option("--seconds", options->seconds, "How long to record (default 5)");
    record->add_option("--fps", options->fps, "Frames asked of the apps per second (default 10)");
    record->add_option("--scale", options->scale, "Pixels per point, 1 to 3 (default 1)");
    setExample(*record, "duskveil record com.apple.Maps maps.webp --seconds 3");
    setAction(*record, {}, [options] { return recordCommand(*options); });
}

}  // namespace tools
