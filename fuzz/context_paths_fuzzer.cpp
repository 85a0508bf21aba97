// The drawing context's path, arc, rectangle, transform and paint calls, in any order with any
// numbers (no number, infinite, huge, tiny, ordinary), on a small bitmap context, and the
// rounded-corner transform with any radius. Whatever the calls, nothing may stop the process:
// cairo beneath asserts on some numbers (a non-finite arc) that must never reach it, and every
// paint must stay within the context's memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "tweakutils/UIImage+Color.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// The fuzzer's bytes as a stream of operation codes and numbers; zeros once they run out.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    // One selector byte: mostly small numbers on a grid of eighths (so shapes land on the
    // canvas), then the edge values, then raw bit patterns of eight more bytes.
    double number() {
        static constexpr double kEdges[] = {
            std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(),
            std::numeric_limits<double>::denorm_min(),
            -0.0,
            1e-300,
            1e300,
            32767,
            32768,
            -1,
        };
        constexpr std::size_t kEdgeCount = sizeof kEdges / sizeof kEdges[0];
        const std::uint8_t kind = byte();
        if (kind < 200) return (static_cast<double>(kind) - 64) / 8;
        if (kind < 200 + kEdgeCount) return kEdges[kind - 200];
        std::uint8_t raw[sizeof(double)] = {};
        for (auto& b : raw) b = byte();
        double value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

    CGRect rect() {
        const double x = number(), y = number(), w = number(), h = number();
        return CGRectMake(x, y, w, h);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::size_t kSide = 16;

CGImagePtr smallImage() {
    std::vector<std::uint8_t> bytes(4 * 4 * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
    CGDataProviderPtr provider(
        CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr));
    return CGImagePtr(CGImageCreate(4, 4, 8, 32, 16, CGColorSpaceCreateDeviceRGB(),
                                    kCGImageAlphaLast, provider.get(), nullptr, false,
                                    kCGRenderingIntentDefault));
}

void runCalls(Input& in) {
    static const CGImagePtr image = smallImage();
    static constexpr CGBitmapInfo kLayouts[] = {
        kCGImageAlphaPremultipliedLast, kCGImageAlphaPremultipliedFirst, kCGImageAlphaNoneSkipLast,
        kCGImageAlphaNoneSkipFirst};
    // Memory with a guard row on each side: a paint outside the context's rows shows there.
    std::vector<std::uint8_t> memory((kSide + 2) * kSide * 4, 0xA5);
    std::uint8_t* rows = memory.data() + kSide * 4;
    CGContextPtr context(CGBitmapContextCreate(rows, kSide, kSide, 8, kSide * 4,
                                               CGColorSpaceCreateDeviceRGB(),
                                               kLayouts[in.byte() % 4] | kCGBitmapByteOrder32Big));
    require(context != nullptr);
    CGContextRef c = context.get();
    for (int step = 0; step < 64 && !in.done(); ++step) {
        switch (in.byte() % 20) {
            case 0: {
                const double x = in.number(), y = in.number();
                CGContextMoveToPoint(c, x, y);
                break;
            }
            case 1: {
                const double x = in.number(), y = in.number();
                CGContextAddLineToPoint(c, x, y);
                break;
            }
            case 2: {
                const double x1 = in.number(), y1 = in.number(), x2 = in.number(), y2 = in.number(),
                             radius = in.number();
                CGContextAddArcToPoint(c, x1, y1, x2, y2, radius);
                break;
            }
            case 3:
                CGContextAddRect(c, in.rect());
                break;
            case 4:
                CGContextClosePath(c);
                break;
            case 5:
                CGContextBeginPath(c);
                break;
            case 6:
                CGContextFillPath(c);
                break;
            case 7:
                CGContextFillRect(c, in.rect());
                break;
            case 8:
                CGContextClearRect(c, in.rect());
                break;
            case 9:
                CGContextClip(c);
                break;
            case 10: {
                const double tx = in.number(), ty = in.number();
                CGContextTranslateCTM(c, tx, ty);
                break;
            }
            case 11: {
                const double sx = in.number(), sy = in.number();
                CGContextScaleCTM(c, sx, sy);
                break;
            }
            case 12:
                CGContextRotateCTM(c, in.number());
                break;
            case 13: {
                CGAffineTransform t;
                t.a = in.number(), t.b = in.number(), t.c = in.number(), t.d = in.number();
                t.tx = in.number(), t.ty = in.number();
                CGContextConcatCTM(c, t);
                break;
            }
            case 14:
                CGContextSaveGState(c);
                break;
            case 15:
                CGContextRestoreGState(c);
                break;
            case 16:
                CGContextDrawImage(c, in.rect(), image.get());
                break;
            case 17:
                CGContextClipToMask(c, in.rect(), image.get());
                break;
            case 18: {
                const double r = in.number(), g = in.number(), b = in.number(), a = in.number();
                CGContextSetRGBFillColor(c, r, g, b, a);
                break;
            }
            default:
                CGContextSetBlendMode(c, static_cast<CGBlendMode>(in.byte() % 28));
                break;
        }
    }
    for (std::size_t i = 0; i < kSide * 4; ++i) {
        require(memory[i] == 0xA5);
        require(memory[memory.size() - 1 - i] == 0xA5);
    }
}

// The rounded-corner transform builds its path from the radius: any radius gives an image of
// the receiver's size, or the receiver itself.
void roundCorners(Input& in) {
    static const auto receiver = UIImage::imageWithCGImage(smallImage().get());
    const double radius = in.number();
    auto rounded = UIImageColor::roundedImageWithRadius(receiver.get(), radius);
    require(rounded != nullptr);
    require(rounded.get() == receiver.get() || (rounded->size().width == receiver->size().width &&
                                                rounded->size().height == receiver->size().height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UIScreen::mainScreen()->setScale(1);
    Input in(data, size);
    if (in.byte() % 2 == 0) {
        roundCorners(in);
    } else {
        runCalls(in);
    }
    return 0;
}
