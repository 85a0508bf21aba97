/*
 * Keeps the latest picture of one app by asking for a frame over its connection, naming the
 * generation already held so that an unchanged picture can be answered without pixels. Opening
 * connects and insists on pixels in the first answer. After that, a failed request drops the
 * connection but not the picture, and the following call connects again before it asks.
 */
#include "sim/recording/app_frames.h"

#include "sim/apps/protocol/frame_pixels.h"

namespace sim::recording {

Result<AppFrames> AppFrames::open(const std::string& bundleId, unsigned scale) {
    Result<sim::live::AppLink> link = sim::live::AppLink::toApp(bundleId);
    if (!link) return std::move(link).error();
    AppFrames frames(bundleId, scale);
    frames.link_.emplace(std::move(*link));
    Result<bool> first = frames.ask();
    if (!first) return std::move(first).error();
    if (!*first) return failure(bundleId + " answered its first frame without pixels");
    return frames;
}

Result<bool> AppFrames::ask() {
    Result<nlohmann::json> answer =
        link_->require("frame " + std::to_string(generation_) + " " + std::to_string(scale_));
    if (!answer) return std::move(answer).error();
    const unsigned long long generation = answer->value("generation", 0ull);
    const auto pixels = answer->find("rgba");
    if (pixels == answer->end()) {
        // No pixels means "unchanged" only for the generation held: with 7 held, an answer of 7
        // returns false and 8 is an error. A missing number reads as 0.
        if (generation != generation_)
            return failure(bundleId_ + " sent frame " + std::to_string(generation) +
                           " without its pixels");
        return false;
    }
    const std::size_t width = answer->value("width", std::size_t{0});
    const std::size_t height = answer->value("height", std::size_t{0});
    // With each side at most 32768, width * height * 4 is at most 2^32 and cannot wrap a 64-bit
    // size_t.
    if (!pixels->is_string() || width == 0 || height == 0 || width > (std::size_t{1} << 15) ||
        height > (std::size_t{1} << 15))
        return failure(bundleId_ + " sent a frame of no size it could have");
    std::optional<std::vector<std::uint8_t>> rgba =
        sim::apps::decodeFramePixels(pixels->get_ref<const std::string&>(), width * height * 4);
    if (!rgba) return failure(bundleId_ + " sent a frame whose pixels do not fit its size");
    // Stored only after every check has passed, so a bad answer leaves the old picture and its
    // generation together.
    picture_.width = width;
    picture_.height = height;
    picture_.rgba = std::move(*rgba);
    generation_ = generation;
    return true;
}

bool AppFrames::next() {
    if (!link_) {
        Result<sim::live::AppLink> link = sim::live::AppLink::toApp(bundleId_);
        if (!link) return false;
        link_.emplace(std::move(*link));
        generation_ = 0;  // a new process numbers its frames afresh
    }
    Result<bool> changed = ask();
    if (changed) return *changed;
    link_.reset();
    return false;
}

}  // namespace sim::recording
