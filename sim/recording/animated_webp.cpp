/*
 * Turns equally sized RGBA frames into a lossless animated WebP and reads such a file back into
 * full pictures with their times. The writer must be used in order: start() checks the size and
 * makes the encoder, add() takes frames with rising timestamps, and finish() closes the last
 * frame, assembles the file and spends the encoder. The reader walks the decoder frame by frame
 * and rebuilds each start time from the previous end. libwebp failures come back as error results,
 * and the owning wrappers free its objects on every return path.
 */
#include "sim/recording/animated_webp.h"

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <string>

namespace sim::recording {

namespace {

// A WebPPicture with the pixels it imported, freed when it goes.
class ImportedPicture {
  public:
    // Initialisation fails when the library's ABI differs from the headers'. A constructor cannot
    // return that, so it is remembered for import() to report.
    ImportedPicture() { ready_ = WebPPictureInit(&picture_) != 0; }
    // A copy would hold the same pixel pointers, and both destructors would free them.
    ImportedPicture(const ImportedPicture&) = delete;
    ImportedPicture& operator=(const ImportedPicture&) = delete;
    // picture_ starts zeroed, so freeing is also harmless when initialisation or import failed.
    ~ImportedPicture() { WebPPictureFree(&picture_); }

    bool import(const MapPicture& frame) {
        if (!ready_) return false;
        picture_.use_argb = 1;  // lossless works on ARGB
        // The import reads these dimensions, so they must be set first. The casts cannot overflow:
        // add() has matched the frame to a size that start() capped at kMaxWebpSide.
        picture_.width = static_cast<int>(frame.width);
        picture_.height = static_cast<int>(frame.height);
        // The last argument is the stride in bytes, four per pixel with no row padding: a frame
        // 100 pixels wide has rows of 400 bytes.
        return WebPPictureImportRGBA(&picture_, frame.rgba.data(),
                                     static_cast<int>(frame.width * 4)) != 0;
    }
    WebPPicture* get() { return &picture_; }

  private:
    WebPPicture picture_{};
    bool ready_ = false;
};

// The assembled file, owned until it is copied out.
class AssembledBytes {
  public:
    // Sets the data to empty, so the destructor has something valid to clear even if assembly
    // fails.
    AssembledBytes() { WebPDataInit(&data_); }
    AssembledBytes(const AssembledBytes&) = delete;
    AssembledBytes& operator=(const AssembledBytes&) = delete;
    ~AssembledBytes() { WebPDataClear(&data_); }
    WebPData* get() { return &data_; }
    // The two pointers select the vector's range constructor, so the bytes are copied before the
    // destructor releases libwebp's buffer.
    std::vector<std::uint8_t> copy() const { return {data_.bytes, data_.bytes + data_.size}; }

  private:
    WebPData data_;
};

struct FreeDecoder {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Lossless at a low effort: a recording keeps up with its frames, and flat synthetic
// screens compress well even so.
constexpr int kLosslessMethod = 0;
// In lossless mode libwebp reads quality as compression effort, so a low value costs file size and
// not pixels.
constexpr float kLosslessEffort = 10;

// The message belongs to the encoder, so it is copied into a string while the encoder is alive. A
// null or empty message gets the fallback text.
std::string encoderError(WebPAnimEncoder* encoder) {
    const char* said = WebPAnimEncoderGetError(encoder);
    return said && *said ? said : "libwebp gave no reason";
}

}  // namespace

// Defined here because the header merely forward-declares the encoder and does not include
// libwebp.
void AnimationEncoder::Free::operator()(WebPAnimEncoder* encoder) const {
    WebPAnimEncoderDelete(encoder);
}

Result<AnimationEncoder> AnimationEncoder::start(std::size_t width, std::size_t height) {
    if (width == 0 || height == 0) return failure("a recording needs a picture of some pixels");
    // Must precede the casts to int below, which rely on this bound.
    if (width > kMaxWebpSide || height > kMaxWebpSide)
        return failure("a " + std::to_string(width) + " x " + std::to_string(height) +
                       " picture is larger than WebP holds (at most " +
                       std::to_string(kMaxWebpSide) + " pixels a side)");
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return failure("the installed libwebp does not match the one this was built with");
    options.anim_params.loop_count = 0;  // loops for ever, as a screen recording is watched
    // Keeps libwebp from choosing between lossy and lossless for each frame, which would break the
    // promise of exact pixels.
    options.allow_mixed = 0;
    std::unique_ptr<WebPAnimEncoder, Free> encoder(
        WebPAnimEncoderNew(static_cast<int>(width), static_cast<int>(height), &options));
    if (!encoder) return failure("libwebp cannot make an animation encoder (out of memory?)");
    return AnimationEncoder(std::move(encoder), width, height);
}

Status AnimationEncoder::add(const MapPicture& frame, int timestampMs) {
    // finish() moves the encoder out, so a null pointer marks a spent recording.
    if (!encoder_) return failure("the recording is already finished");
    // The byte count is checked too, because the import reads height rows of width * 4 bytes
    // whatever the vector holds. A 2 x 3 frame must have exactly 24 bytes.
    if (frame.width != width_ || frame.height != height_ ||
        frame.rgba.size() != frame.width * frame.height * 4)
        return failure("a frame of " + std::to_string(frame.width) + " x " +
                       std::to_string(frame.height) + " does not fit a recording of " +
                       std::to_string(width_) + " x " + std::to_string(height_));
    // lastTimestamp_ starts at -1, so a first frame at 0 ms passes while a negative time is
    // refused. Equal times fail too, as they would give the earlier frame no duration.
    if (timestampMs <= lastTimestamp_)
        return failure("frame timestamps must increase (" + std::to_string(timestampMs) +
                       " ms after " + std::to_string(lastTimestamp_) + " ms)");
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return failure("the installed libwebp does not match the one this was built with");
    config.lossless = 1;
    config.method = kLosslessMethod;
    config.quality = kLosslessEffort;
    ImportedPicture picture;
    if (!picture.import(frame)) return failure("libwebp cannot take the frame (out of memory?)");
    if (!WebPAnimEncoderAdd(encoder_.get(), picture.get(), timestampMs, &config))
        return failure("libwebp refused a frame: " + encoderError(encoder_.get()));
    // Updated after libwebp has accepted the frame, so a refused one neither counts nor moves the
    // time that the next is compared with.
    lastTimestamp_ = timestampMs;
    ++frames_;
    return {};
}

Result<std::vector<std::uint8_t>> AnimationEncoder::finish(int endMs) {
    if (!encoder_) return failure("the recording is already finished");
    if (frames_ == 0) return failure("a recording needs at least one frame");
    // The checks up to here leave the encoder in place, so after this error the caller can call
    // again with a later end.
    if (endMs <= lastTimestamp_) return failure("the recording must end after its last frame");
    // From here the recording is spent even if a later step fails; the local owner frees the
    // encoder on return.
    std::unique_ptr<WebPAnimEncoder, Free> encoder = std::move(encoder_);
    // A null frame tells libwebp that no more follow, and its timestamp fixes the last frame's
    // duration: a last frame at 200 ms with endMs 300 is shown for 100 ms.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, endMs, nullptr))
        return failure("libwebp cannot end the last frame: " + encoderError(encoder.get()));
    AssembledBytes bytes;
    if (!WebPAnimEncoderAssemble(encoder.get(), bytes.get()))
        return failure("libwebp cannot assemble the animation: " + encoderError(encoder.get()));
    return bytes.copy();
}

Result<DecodedAnimation> decodeAnimation(const std::vector<std::uint8_t>& bytes) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return failure("the installed libwebp does not match the one this was built with");
    // Matches the four-byte RGBA layout of MapPicture, so the canvas can be copied without
    // conversion.
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // A borrowed view of the caller's bytes, so it is not wrapped for freeing. The vector has to
    // outlive the decoder, which it does as this function's parameter.
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, FreeDecoder> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) return failure("the bytes are no WebP file libwebp reads");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
        return failure("libwebp cannot tell the animation's size");
    DecodedAnimation animation;
    animation.width = info.canvas_width;
    animation.height = info.canvas_height;
    int previousEnd = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        std::uint8_t* canvas = nullptr;
        int endMs = 0;  // libwebp answers the time the frame ends
        // One undecodable frame fails the whole call; the frames already read are discarded. The
        // message counts from 1, hence the size plus one.
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &endMs))
            return failure("the animation's frame " + std::to_string(animation.frames.size() + 1) +
                           " cannot be decoded");
        DecodedFrame frame;
        frame.picture.width = animation.width;
        frame.picture.height = animation.height;
        // The canvas belongs to the decoder and is reused by the next call, so its pixels are
        // copied here.
        frame.picture.rgba.assign(canvas, canvas + animation.width * animation.height * 4);
        // libwebp gives end times alone, so each start is the end before it: ends of 100 and 250
        // become 0 to 100 and 100 to 250.
        frame.startMs = previousEnd;
        frame.endMs = endMs;
        previousEnd = endMs;
        animation.frames.push_back(std::move(frame));
    }
    return animation;
}

}  // namespace sim::recording
