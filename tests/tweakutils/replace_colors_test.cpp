/*
 * Checks what replaceColorsWith answers and what it leaves alone. A recoloured text comes back as
 * a new immutable object with one foreground colour throughout, while a matching colour at index 0
 * or a failure gives back the receiver itself. The tests build a text, usually through
 * threeRuns(), make the call, then look at both the answer and the receiver, so a change made in
 * place would show. The captured log tells the two ways of getting the receiver back apart: a
 * match is silent, a failure writes one line.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSLog.h"
#include "tests/tweakutils/color_test_support.h"
#include "tweakutils/NSAttributedString+color.h"

namespace {

using foundation::NSFontAttributeName;
using foundation::NSForegroundColorAttributeName;
using NSAttributedStringColor::replaceColorsWith;

// A failure's log line must start with exactly this text, so rewording it in the library means
// changing it here too.
constexpr std::string_view kLogPrefix = "-----------------Exception:";

objc::Ref<NSDictionary> fontAndColour(std::string_view font, UIColor* color) {
    auto dict = NSMutableDictionary::dictionary();
    dict->setObject(NSString::string(font), NSFontAttributeName);
    // With a null colour the key is left out, so the run has no colour attribute at all.
    if (color) dict->setObject(color, NSForegroundColorAttributeName);
    return dict;
}

// Three runs: "Dusk" (Title font, first colour), "veil" (Body font, second colour), " maps"
// (Body font, no colour).
objc::Ref<NSAttributedString> threeRuns(UIColor* first, UIColor* second) {
    auto text = objc::make<NSMutableAttributedString>()->initWithString(
        NSString::string("Dusk"), fontAndColour("Title", first));
    // The cast gives both pairs one type, which the braced list needs for its element type to be
    // deduced.
    for (auto [part, color] :
         {std::pair{"veil", second}, std::pair{" maps", static_cast<UIColor*>(nullptr)}}) {
        text->appendAttributedString(objc::make<NSAttributedString>()->initWithString(
            NSString::string(part), fontAndColour("Body", color)));
    }
    // The copy is immutable, so the tests that use this helper start from an immutable receiver.
    return text->copy();
}

std::string fontAt(const NSAttributedString* text, NSUInteger index) {
    return objc::describe(text->attributeAtIndex(NSFontAttributeName, index, nullptr));
}

// Every character carries `color`, and the fonts are those of threeRuns().
void expectRecolouredThreeRuns(const NSAttributedString* answer, UIColor* color) {
    ASSERT_EQ(answer->string()->utf8(), "Duskveil maps");
    NSRange range;
    // The fonts still split the text after "Dusk", so the range written here must follow the
    // colour alone and not the whole set of attributes.
    auto value = answer->attributeAtIndex(NSForegroundColorAttributeName, 0, &range);
    // Compares addresses: the text must carry the very colour object that was passed in, not an
    // equal one.
    EXPECT_EQ(value.get(), static_cast<objc::Object*>(color));
    EXPECT_EQ(range, NSMakeRange(0, answer->length())) << "one colour over the whole text";
    // "Dusk" covers 0 to 3, "veil" 4 to 7 and " maps" 8 to 12, so these indexes are the last Title
    // character, the first Body character and the end of the text.
    EXPECT_EQ(fontAt(answer, 3), "Title");
    EXPECT_EQ(fontAt(answer, 4), "Body");
    EXPECT_EQ(fontAt(answer, 12), "Body");
    EXPECT_FALSE(objc::isKindOf(answer, NSMutableAttributedString::staticClass()));
}

TEST(ReplaceColorsWith, TextWithoutColourGetsTheColourEverywhere) {
    auto receiver = threeRuns(nullptr, nullptr);
    // Taken before the call, since afterwards there would be nothing unchanged to compare the
    // receiver with.
    const auto before = objc::make<NSAttributedString>()->initWithAttributedString(receiver);
    auto green = UIColor::greenColor();
    foundation::LogCapture log;
    auto answer = replaceColorsWith(receiver, green);
    ASSERT_NE(answer.get(), receiver.get());
    expectRecolouredThreeRuns(answer, green);
    EXPECT_TRUE(receiver->isEqualToAttributedString(before)) << "the receiver is unchanged";
    EXPECT_TRUE(log.lines().empty());
}

TEST(ReplaceColorsWith, OtherColoursAreAllReplaced) {
    auto receiver = threeRuns(UIColor::redColor(), UIColor::blueColor());
    auto green = UIColor::greenColor();
    auto answer = replaceColorsWith(receiver, green);
    ASSERT_NE(answer.get(), receiver.get());
    expectRecolouredThreeRuns(answer, green);
    // Index 4 is the "v" of "veil", which would be green had the receiver been recoloured in
    // place.
    EXPECT_TRUE(
        objc::isEqual(receiver->attributeAtIndex(NSForegroundColorAttributeName, 4, nullptr),
                      UIColor::blueColor()))
        << "the receiver keeps its colours";
}

TEST(ReplaceColorsWith, SameHexTextAtIndexZeroAnswersTheReceiver) {
    // Each pair differs as colours or as objects may, yet gives one hex text. Alpha is not part of
    // that text, and components are truncated: 0.5 × 255 = 127.5 and 0.501 × 255 = 127.755 both
    // give 7F, while 0.003 × 255 = 0.765 gives 00.
    const struct {
        const char* why;
        objc::Ref<UIColor> present;
        objc::Ref<UIColor> replacement;
    } cases[] = {
        {"the same colour", UIColor::redColor(), UIColor::redColor()},
        {"only alpha differs", UIColor::redColor(), UIColor::colorWithRed(1, 0, 0, 0.2)},
        {"the same two digits", UIColor::colorWithRed(0.5, 0, 0, 1),
         UIColor::colorWithRed(0.501, 0.003, 0, 1)},
        {"grey and RGB of one hex", UIColor::whiteColor(), UIColor::colorWithRed(1, 1, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Later characters carry another colour; only index 0 is compared.
        auto receiver = threeRuns(c.present, UIColor::blueColor());
        foundation::LogCapture log;
        // The same object comes back, so "veil" stays blue even though the replacement is another
        // colour.
        EXPECT_EQ(replaceColorsWith(receiver, c.replacement).get(), receiver.get());
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(ReplaceColorsWith, MutableReceiverGetsAnImmutableCopyItCannotChange) {
    auto receiver = objc::make<NSMutableAttributedString>()->initWithString(
        NSString::string("abc"), fontAndColour("Body", UIColor::redColor()));
    auto white = UIColor::whiteColor();
    auto answer = replaceColorsWith(receiver, white);
    ASSERT_NE(answer.get(), static_cast<NSAttributedString*>(receiver.get()));
    // The receiver is changed only after the answer exists; if the two shared their attributes,
    // index 2 of the answer would now be blue.
    receiver->addAttribute(NSForegroundColorAttributeName, UIColor::blueColor(), NSMakeRange(0, 3));
    EXPECT_EQ(answer->attributeAtIndex(NSForegroundColorAttributeName, 2, nullptr).get(),
              static_cast<objc::Object*>(white.get()));
}

TEST(ReplaceColorsWith, FailuresAreLoggedOnceAndAnswerTheReceiver) {
    // An empty text has no character at index 0 to compare, and an absent replacement fails
    // whether or not the text has a colour.
    const struct {
        const char* why;
        objc::Ref<NSAttributedString> receiver;
        objc::Ref<UIColor> replacement;
    } cases[] = {
        {"empty text", objc::make<NSAttributedString>()->initWithString(NSString::string("")),
         UIColor::redColor()},
        {"absent colour, none present", threeRuns(nullptr, nullptr), nullptr},
        {"absent colour, one present", threeRuns(UIColor::redColor(), nullptr), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = objc::make<NSAttributedString>()->initWithAttributedString(c.receiver);
        foundation::LogCapture log;
        EXPECT_EQ(replaceColorsWith(c.receiver, c.replacement).get(), c.receiver.get());
        const auto lines = log.lines();
        // Stops here on an empty log, because the next lines read lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(kLogPrefix)) << lines[0];
        EXPECT_GT(lines[0].size(), kLogPrefix.size()) << "the failure's description follows";
        EXPECT_TRUE(c.receiver->isEqualToAttributedString(before));
    }
}

TEST(ReplaceColorsWith, NoneReceiverAnswersNone) {
    EXPECT_EQ(replaceColorsWith(nullptr, UIColor::redColor()), nullptr);
}

}  // namespace
