#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tweakutils/NSAttributedString+color.h"
#include "tweakutils/NSString+MD5.h"
#include "tweakutils/UIColor+Kestrane.h"

namespace {

// What one thread derives from the shared objects: hex texts and digests, compared as text.
std::string deriveAll(const UIColor* colour, const NSAttributedString* text, UIColor* newColour,
                      const NSString* message) {
    using namespace UIColorKestrane;
    std::string out;
    for (const auto& derived : {inverseColor(colour), offsetColor(colour), lighterColor(colour),
                                darkerColor(colour), midColorFrom(colour, newColour)}) {
        out += kx_hexStringFromColor(derived)->utf8();
    }
    out += isLightColor(colour) ? "light" : "dark";
    auto recoloured = NSAttributedStringColor::replaceColorsWith(text, newColour);
    out +=
        kx_hexStringFromColor(
            objc::cast<UIColor>(
                recoloured->attributeAtIndex(foundation::NSForegroundColorAttributeName, 3, nullptr)
                    .get()))
            ->utf8();
    out += NSStringMD5::MD5(message)->utf8();
    return out;
}

// The library keeps no state: threads that share colours, texts and strings (whose reference
// counts they all touch) derive exactly what one thread alone does.
TEST(TweakutilsThreads, SharedObjectsGiveEveryThreadTheSameAnswers) {
    auto colour = UIColorKestrane::kx_colorFromHexString(NSString::string("#3366CC"));
    auto newColour = UIColor::colorWithRed(0.9, 0.1, 0.2, 1);
    auto dict = NSMutableDictionary::dictionary();
    dict->setObject(colour, foundation::NSForegroundColorAttributeName);
    auto text =
        objc::make<NSAttributedString>()->initWithString(NSString::string("shared text"), dict);
    auto message = NSString::string("Nacht \u00fcber der Stadt");
    const std::string expected = deriveAll(colour, text, newColour, message);

    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if (deriveAll(colour, text, newColour, message) != expected) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    // Ours, the dictionary's and the text's copy of it: every thread gave back what it took.
    EXPECT_EQ(colour->retainCount(), 3u);
}

}  // namespace
