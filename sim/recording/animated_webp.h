// Animated WebP files, written with libwebp's animation encoder and read back with its
// animation decoder: the one place that knows libwebp. Every libwebp object it makes
// (encoder, picture, the assembled bytes, decoder) is owned by a C++ object that frees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/maps/drawing/map_picture.h"
#include "sim/result.h"

struct WebPAnimEncoder;

namespace sim::recording {

using sim::maps::drawing::MapPicture;

// WebP's own limit on a canvas's side.
inline constexpr std::size_t kMaxWebpSide = 16383;

// Frames of one size in, the bytes of an animated WebP out. Frames are lossless: flat synthetic
// screens compress well so, and a frame read back is exactly the frame given.
// A frame lasts until the next one's timestamp; the animation loops for ever. libwebp writes an
// animation of one frame as a still image, which has no duration: a recording in which nothing
// changed is a still picture of the screen.
class AnimationEncoder {
  public:
    // An encoder for frames of width × height pixels; an Error when WebP cannot hold them.
    static Result<AnimationEncoder> start(std::size_t width, std::size_t height);

    // Adds a frame shown from `timestampMs` on (after the previous frame's timestamp).
    Status add(const MapPicture& frame, int timestampMs);
    // Ends the last frame at `endMs` and answers the file's bytes; the encoder is spent.
    Result<std::vector<std::uint8_t>> finish(int endMs);

    std::size_t framesAdded() const { return frames_; }

  private:
    struct Free {
        void operator()(WebPAnimEncoder* encoder) const;
    };
    AnimationEncoder(std::unique_ptr<WebPAnimEncoder, Free> encoder, std::size_t width,
                     std::size_t height)
        : encoder_(std::move(encoder)), width_(width), height_(height) {}

    std::unique_ptr<WebPAnimEncoder, Free> encoder_;
    std::size_t width_, height_;
    std::size_t frames_ = 0;
    int lastTimestamp_ = -1;
};

struct DecodedFrame {
    MapPicture picture;  // the whole canvas as this frame leaves it, RGBA
    int startMs = 0;     // when it is first shown
    int endMs = 0;       // when the next frame replaces it
};

struct DecodedAnimation {
    std::size_t width = 0, height = 0;
    std::vector<DecodedFrame> frames;
};

// Every frame of an animated (or still) WebP; an Error when the bytes are none.
Result<DecodedAnimation> decodeAnimation(const std::vector<std::uint8_t>& bytes);

}  // namespace sim::recording
