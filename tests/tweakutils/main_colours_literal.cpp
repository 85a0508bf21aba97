/*
 * Counts, for each pixel, the triples within the spread of its colour, then thins them to those
 * far enough apart. The text keys are counted in a hash table, read back as numbers, sorted into
 * one fixed order and walked once, so the kept list does not depend on the table's own order. The
 * dictionary function picks the level's settings, draws the image into a small square bitmap and
 * turns the kept counts into shares.
 */
#include "tests/tweakutils/main_colours_literal.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIColor.h"

namespace literal {

using UIColorKestrane::detail::CountedTriple;

namespace {

// The decimal digits of a non-negative value, as "%i" writes them.
char* writeDecimal(int value, char* at) {
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse: 150 is stored as 0, 5, 1. The
    // do loop runs once even for 0, which must give the text "0".
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) > 0);
    while (n > 0) *at++ = digits[--n];
    return at;
}

// "%i,%i,%i" written into `buffer`, without printf's cost per call (the fine level forms 92.6
// million keys).
std::string_view keyText(int r, int g, int b, char (&buffer)[40]) {
    char* at = writeDecimal(r, buffer);
    *at++ = ',';
    at = writeDecimal(g, at);
    *at++ = ',';
    at = writeDecimal(b, at);
    // The view points into the caller's buffer, without a terminator, and holds only until the
    // next key is written there.
    return {buffer, static_cast<std::size_t>(at - buffer)};
}

// Lets the table be searched with a key text that is not yet a string of its own.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

CountedTriple tripleFromKey(const std::string& key, long count) {
    const std::size_t first = key.find(','), second = key.find(',', first + 1);
    return {std::atoi(key.substr(0, first).c_str()),
            std::atoi(key.substr(first + 1, second - first - 1).c_str()),
            std::atoi(key.substr(second + 1).c_str()), static_cast<std::uint32_t>(count)};
}

}  // namespace

std::vector<CountedTriple> keptTriples(const std::uint8_t* rgba, std::size_t pixels, int spread,
                                       int separation) {
    std::unordered_map<std::string, long, TextHash, std::equal_to<>> counts;
    char buffer[40];
    for (std::size_t i = 0; i < pixels; ++i) {
        const int R = rgba[4 * i], G = rgba[4 * i + 1], B = rgba[4 * i + 2];
        for (int dr = -spread; dr <= spread; ++dr)
            for (int dg = -spread; dg <= spread; ++dg)
                for (int db = -spread; db <= spread; ++db) {
                    // Only the lower end is bounded: 255 with spread 2 reaches 257, while a
                    // channel of 0 with spread 1 gives 0 twice, so one black pixel counts (0, 0,
                    // 0) 8 times.
                    const std::string_view key = keyText(std::max(0, R + dr), std::max(0, G + dg),
                                                         std::max(0, B + db), buffer);
                    if (auto found = counts.find(key); found != counts.end())
                        ++found->second;
                    else
                        counts.emplace(std::string(key), 1);
                }
    }
    std::vector<CountedTriple> ordered;
    for (const auto& [key, count] : counts) ordered.push_back(tripleFromKey(key, count));
    // The table gives each triple once, so comparing count and then all three channels leaves no
    // ties, and an unstable sort still has one result.
    std::sort(ordered.begin(), ordered.end(), [](const CountedTriple& a, const CountedTriple& b) {
        if (a.count != b.count) return a.count > b.count;
        if (a.red != b.red) return a.red < b.red;
        if (a.green != b.green) return a.green < b.green;
        return a.blue < b.blue;
    });
    std::vector<CountedTriple> kept;
    for (const CountedTriple& t : ordered) {
        // Near means within the separation, bound included, in all three channels. A dropped
        // triple is not compared against later, and its count goes to no other.
        bool near = false;
        for (const CountedTriple& k : kept)
            near = near || (std::abs(k.red - t.red) <= separation &&
                            std::abs(k.green - t.green) <= separation &&
                            std::abs(k.blue - t.blue) <= separation);
        if (!near) kept.push_back(t);
    }
    return kept;
}

objc::Ref<NSDictionary> mainColoursInImage(const UIImage* image, std::int32_t detail) {
    float side = 10, spread = 2, separation = 60;
    if (detail == 0) side = 4, spread = 1, separation = 100;
    if (detail == 2) side = 100, spread = 10, separation = 20;
    const auto n = static_cast<std::size_t>(side);
    std::vector<std::uint8_t> bitmap(n * n * 4, 0);
    {
        CGContextPtr context(
            CGBitmapContextCreate(bitmap.data(), n, n, 8, n * 4, CGColorSpaceCreateDeviceRGB(),
                                  kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big));
        CGContextDrawImage(context.get(), CGRectMake(0, 0, side, side),
                           image ? image->CGImage() : nullptr);
    }
    const auto kept =
        keptTriples(bitmap.data(), n * n, static_cast<int>(spread), static_cast<int>(separation));
    // Shares are of the kept counts alone, so they add up to 1 apart from rounding; counts 64 and
    // 8 give 64/72 and 8/72, divided as floats before widening.
    float total = 0;
    for (const auto& t : kept) total += static_cast<float>(t.count);
    auto result = NSMutableDictionary::dictionary();
    for (const auto& t : kept)
        result->setObject(
            NSNumber::numberWithDouble(static_cast<float>(t.count) / total),
            UIColor::colorWithRed(t.red / 255.0f, t.green / 255.0f, t.blue / 255.0f, 1.0).get());
    return result;
}

}  // namespace literal
