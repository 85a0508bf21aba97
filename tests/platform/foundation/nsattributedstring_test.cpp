/*
 * Checks text whose stretches carry attribute dictionaries: lookup by index, changes over a range,
 * copying and appending. The tests that need several runs share a ten-unit text with two of them,
 * then read back both values and effective ranges. Ranges are the finer check, since they show
 * where runs were split or joined. Refused calls are observed by the name of the exception they
 * raise.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSException.h"

namespace {

using foundation::NSFontAttributeName;
using foundation::NSForegroundColorAttributeName;

objc::Ref<NSString> str(std::string_view text) {
    return NSString::string(text);
}

// Takes name and value pairs, whereas setObject wants the value first. The mutable dictionary is
// handed back under its immutable base type.
objc::Ref<NSDictionary> attributes(
    std::initializer_list<std::pair<std::string_view, objc::Ref<NSString>>> entries) {
    auto dict = NSMutableDictionary::dictionary();
    for (const auto& [name, value] : entries) dict->setObject(value, name);
    return dict;
}

// "Night" in red Title font, then " mode" with the Body font and no colour.
objc::Ref<NSMutableAttributedString> twoRuns() {
    // Each part is five units long, so the runs cover indexes 0 to 4 and 5 to 9. The tests below
    // rely on these borders.
    auto text = objc::make<NSMutableAttributedString>()->initWithString(
        str("Night"), attributes({{NSForegroundColorAttributeName, str("red")},
                                  {NSFontAttributeName, str("Title")}}));
    text->appendAttributedString(objc::make<NSAttributedString>()->initWithString(
        str(" mode"), attributes({{NSFontAttributeName, str("Body")}})));
    return text;
}

// An absent attribute comes back as the text "(null)". The optional range is that of this one
// attribute, which may span several runs.
std::string valueAt(const NSAttributedString* text, std::string_view name, NSUInteger index,
                    NSRange* range = nullptr) {
    return objc::describe(text->attributeAtIndex(name, index, range));
}

// Turns the outcome of a call into a string, so that a call that raises nothing fails the
// comparison with a readable value. An exception with an empty reason also fails the test, and
// exceptions of other types pass through.
template <class Call>
std::string exceptionName(Call call) {
    try {
        call();
    } catch (const NSException& e) {
        EXPECT_FALSE(e.reason().empty());
        return e.name();
    }
    return "no exception";
}

TEST(NSAttributedString, LengthCountsUTF16Units) {
    // Five letters take one unit each and the emoji takes a surrogate pair, giving 7. Index 6 is
    // the second half of that pair and still a valid index.
    auto text = objc::make<NSAttributedString>()->initWithString(str("h\u00e9llo\U0001F600"));
    EXPECT_EQ(text->length(), 7u);
    NSRange range;
    EXPECT_EQ(text->attributesAtIndex(6, &range)->count(), 0u);
    EXPECT_EQ(range, NSMakeRange(0, 7));
}

TEST(NSAttributedString, IndexOutsideTheTextRaisesRangeException) {
    // A valid index is below the length, so an empty text has none, not even 0.
    auto empty = objc::make<NSAttributedString>()->initWithString(str(""));
    EXPECT_EQ(exceptionName([&] { empty->attributesAtIndex(0, nullptr); }),
              foundation::NSRangeException);
    auto text = twoRuns();
    EXPECT_EQ(exceptionName([&] { text->attributesAtIndex(10, nullptr); }),
              foundation::NSRangeException);
    EXPECT_EQ(exceptionName([&] { text->attributeAtIndex(NSFontAttributeName, 10, nullptr); }),
              foundation::NSRangeException);
}

TEST(NSAttributedString, RunsCarryTheirOwnAttributes) {
    auto text = twoRuns();
    EXPECT_EQ(text->string()->utf8(), "Night mode");
    NSRange range;
    // Indexes 4 and 5 lie on either side of the border between the runs, where an off-by-one would
    // show.
    auto first = text->attributesAtIndex(4, &range);
    EXPECT_EQ(range, NSMakeRange(0, 5));
    EXPECT_EQ(objc::describe((*first)[NSForegroundColorAttributeName]), "red");
    auto second = text->attributesAtIndex(5, &range);
    EXPECT_EQ(range, NSMakeRange(5, 5));
    EXPECT_EQ((*second)[NSForegroundColorAttributeName], nullptr);
    EXPECT_EQ(objc::describe((*second)[NSFontAttributeName]), "Body");
}

TEST(NSAttributedString, AddAttributeSplitsRunsAndKeepsOtherAttributes) {
    auto text = twoRuns();
    // Units 3 to 6 cross the border at 5, which leaves four runs: 0 to 2, 3 to 4, 5 to 6 and 7 to
    // 9. The blue range must still be reported as one piece, although the font changes inside it.
    text->addAttribute(NSForegroundColorAttributeName, str("blue"), NSMakeRange(3, 4));
    NSRange range;
    EXPECT_EQ(valueAt(text, NSForegroundColorAttributeName, 0, &range), "red");
    EXPECT_EQ(range, NSMakeRange(0, 3));
    EXPECT_EQ(valueAt(text, NSForegroundColorAttributeName, 3, &range), "blue");
    EXPECT_EQ(range, NSMakeRange(3, 4));
    EXPECT_EQ(valueAt(text, NSForegroundColorAttributeName, 7, &range), "(null)");
    EXPECT_EQ(range, NSMakeRange(7, 3));
    EXPECT_EQ(valueAt(text, NSFontAttributeName, 4, &range), "Title");
    EXPECT_EQ(range, NSMakeRange(0, 5)) << "the font's range is not cut by the colour's";
    EXPECT_EQ(valueAt(text, NSFontAttributeName, 5), "Body");
}

TEST(NSAttributedString, AddAttributeOverEverythingReplacesEveryEarlierValue) {
    auto text = twoRuns();
    text->addAttribute(NSForegroundColorAttributeName, str("green"), NSMakeRange(0, 10));
    NSRange range;
    EXPECT_EQ(valueAt(text, NSForegroundColorAttributeName, 9, &range), "green");
    EXPECT_EQ(range, NSMakeRange(0, 10));
    // This lookup compares whole dictionaries, so its range stops at the font change, while the
    // colour alone spans all ten units.
    text->attributesAtIndex(0, &range);
    EXPECT_EQ(range, NSMakeRange(0, 5)) << "the fonts still differ";
}

TEST(NSAttributedString, AddAttributeRefusesAbsentValuesAndOutsideRanges) {
    auto text = twoRuns();
    // Taken before the refused calls as the reference for the comparison after them.
    const auto before = text->copy();
    EXPECT_EQ(exceptionName([&] {
                  text->addAttribute(NSForegroundColorAttributeName, nil, NSMakeRange(0, 1));
              }),
              foundation::NSInvalidArgumentException);
    // The first range ends one unit too far, the second is empty but starts past the end, and the
    // third has a length far beyond the text.
    for (NSRange outside : {NSMakeRange(0, 11), NSMakeRange(11, 0), NSMakeRange(5, NSNotFound)}) {
        EXPECT_EQ(exceptionName([&] {
                      text->addAttribute(NSForegroundColorAttributeName, str("x"), outside);
                  }),
                  foundation::NSRangeException);
    }
    EXPECT_TRUE(text->isEqualToAttributedString(before)) << "a refused change changes nothing";
    // An empty range that starts exactly at the end is still inside the text and is accepted.
    EXPECT_NO_THROW(text->addAttribute(NSFontAttributeName, str("x"), NSMakeRange(10, 0)));
}

TEST(NSAttributedString, CopiesAreIndependent) {
    auto original = twoRuns()->copy();
    EXPECT_EQ(original->copy().get(), original.get()) << "an immutable text copies as itself";
    EXPECT_EQ(object_getClass(original), NSAttributedString::staticClass());

    auto changed = objc::make<NSMutableAttributedString>()->initWithAttributedString(original);
    EXPECT_TRUE(changed->isEqualToAttributedString(original));
    auto snapshot = changed->copy();
    // The cast brings both pointers to the base type, so the check compares object identity.
    EXPECT_NE(snapshot.get(), static_cast<NSAttributedString*>(changed.get()));
    EXPECT_FALSE(objc::isKindOf(snapshot, NSMutableAttributedString::staticClass()));

    // Both copies exist before this change, so storage shared with either would show up as blue in
    // it.
    changed->addAttribute(NSForegroundColorAttributeName, str("blue"), NSMakeRange(0, 10));
    EXPECT_EQ(valueAt(original, NSForegroundColorAttributeName, 0), "red");
    EXPECT_EQ(valueAt(snapshot, NSForegroundColorAttributeName, 0), "red");
    EXPECT_EQ(valueAt(changed, NSForegroundColorAttributeName, 0), "blue");
    EXPECT_FALSE(changed->isEqualToAttributedString(original));
}

TEST(NSAttributedString, AttributesAreCopiedWhenTheTextIsMade) {
    auto dict = NSMutableDictionary::dictionary();
    dict->setObject(str("red"), NSForegroundColorAttributeName);
    auto text = objc::make<NSAttributedString>()->initWithString(str("abc"), dict);
    // Replacing the value after the text was made would show through if the text had only kept a
    // reference to the dictionary.
    dict->setObject(str("blue"), NSForegroundColorAttributeName);
    EXPECT_EQ(valueAt(text, NSForegroundColorAttributeName, 0), "red");
}

TEST(NSAttributedString, AppendingJoinsEqualNeighbours) {
    auto text = objc::make<NSMutableAttributedString>()->initWithString(
        str("ab"), attributes({{NSFontAttributeName, str("Body")}}));
    // Source and target are the same object, so the append must take the original two units and
    // stop at four. The new run has equal attributes and has to merge, giving the range 0 to 4
    // instead of 2 to 4.
    text->appendAttributedString(text);
    NSRange range;
    text->attributesAtIndex(3, &range);
    EXPECT_EQ(range, NSMakeRange(0, 4));
    EXPECT_EQ(text->string()->utf8(), "abab");
    EXPECT_EQ(objc::describe(text), "abab{NSFont = Body}");
}

}  // namespace
