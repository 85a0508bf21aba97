// Images for the utility tests, and readable views of their results.
#pragma once

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "tests/platform/uikit/image_fixture.h"
#include "tests/tweakutils/color_test_support.h"

namespace tweakutils::testing {

// A premultiplied RGBA image of w × h pixels from a function of (x, y), rows top first.
template <class PixelAt>
objc::Ref<UIImage> imageFrom(std::size_t w, std::size_t h, PixelAt pixelAt, CGFloat scale = 1,
                             UIImageOrientation orientation = UIImageOrientationUp) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const cgtest::Pixel p = pixelAt(x, y);
            bytes.insert(bytes.end(), p.begin(), p.end());
        }
    return uitest::imageOf(cgtest::makeImage(w, h, std::move(bytes)), scale, orientation);
}

inline objc::Ref<UIImage> uniform(std::size_t w, std::size_t h, cgtest::Pixel p) {
    return imageFrom(w, h, [p](std::size_t, std::size_t) { return p; });
}

// One entry of a colour → share dictionary.
struct Share {
    Components colour;
    double share;
};

// The entries, largest share first, then by colour: a fixed order to compare and print.
inline std::vector<Share> sharesOf(const NSDictionary* shares) {
    std::vector<Share> out;
    for (const auto& [key, value] : shares->entries())
        out.push_back({rgbaOf(objc::cast<UIColor>(key.get())),
                       objc::cast<NSNumber>(value.get())->doubleValue()});
    std::sort(out.begin(), out.end(), [](const Share& a, const Share& b) {
        return std::tie(b.share, a.colour.red, a.colour.green, a.colour.blue) <
               std::tie(a.share, b.colour.red, b.colour.green, b.colour.blue);
    });
    return out;
}

inline bool operator==(const Share& a, const Share& b) {
    return a.share == b.share && a.colour.red == b.colour.red && a.colour.green == b.colour.green &&
           a.colour.blue == b.colour.blue && a.colour.alpha == b.colour.alpha;
}
inline std::ostream& operator<<(std::ostream& out, const Share& s) {
    return out << s.colour << " × " << s.share;
}

}  // namespace tweakutils::testing
