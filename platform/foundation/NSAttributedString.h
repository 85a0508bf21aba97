// NSAttributedString and NSMutableAttributedString: a text divided into runs, each run carrying
// a dictionary from attribute name to value. Positions and lengths count UTF-16 code units, as
// the device's do.
//
// Failures raise NSException, as on the device: an index or range outside the text
// (NSRangeException), an absent attribute value (NSInvalidArgumentException).
//
// An immutable text never changes once made and may be shared between threads; a mutable one
// belongs to one thread at a time.
#pragma once

#include <string_view>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSString.h"

namespace foundation {

// The attribute names, with the device's values.
inline constexpr std::string_view NSForegroundColorAttributeName = "NSColor";
inline constexpr std::string_view NSBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr std::string_view NSFontAttributeName = "NSFont";

class NSMutableAttributedString;

class NSAttributedString : public objc::NSObject {
  public:
    static Class staticClass();
    // The empty text, until an init below runs.
    explicit NSAttributedString(Class cls = staticClass());

    // initWithString:attributes:: one run over the whole text (attributes may be none: no
    // attributes). The dictionary is copied.
    objc::Ref<NSAttributedString> initWithString(const NSString* text,
                                                 const NSDictionary* attributes = nullptr);
    // initWithAttributedString:: the same characters and attributes.
    objc::Ref<NSAttributedString> initWithAttributedString(const NSAttributedString* other);

    const NSString* string() const noexcept { return string_.get(); }
    NSUInteger length() const noexcept { return length_; }

    // attributesAtIndex:effectiveRange:: the attributes in force at index; the run's range goes
    // to effectiveRange when that is not none. NSRangeException when index >= length, as every
    // index of the empty text is.
    objc::Ref<NSDictionary> attributesAtIndex(NSUInteger index, NSRange* effectiveRange) const;
    // attribute:atIndex:effectiveRange:: the value of one attribute at index, or none; the
    // range is the longest around index over which that value stays equal.
    objc::Ref<objc::Object> attributeAtIndex(std::string_view name, NSUInteger index,
                                             NSRange* effectiveRange) const;

    // copy: an immutable text with the same content; an immutable receiver answers itself.
    objc::Ref<NSAttributedString> copy() const;
    // mutableCopy: a new mutable text with the same content.
    objc::Ref<NSMutableAttributedString> mutableCopy() const;

    bool isEqualToAttributedString(const NSAttributedString* other) const;
    // The text of each run followed by its attributes, as "%@" prints it.
    std::string description() const override;
    bool isEqual(const Object* other) const override;
    std::size_t hash() const override;

  protected:
    friend class NSMutableAttributedString;  // appends the runs of another text
    struct Run {
        NSUInteger length;
        objc::Ref<NSDictionary> attributes;  // never changed once in a run
    };
    void assign(const NSAttributedString& other);
    void checkIndex(NSUInteger index, const char* method) const;
    void checkRange(NSRange range, const char* method) const;

    objc::Ref<NSString> string_;
    NSUInteger length_ = 0;
    // Covers the text exactly; no run is empty, and neighbours differ in attributes.
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
  public:
    static Class staticClass();
    explicit NSMutableAttributedString(Class cls = staticClass()) : NSAttributedString(cls) {}

    objc::Ref<NSMutableAttributedString> initWithString(const NSString* text,
                                                        const NSDictionary* attributes = nullptr);
    objc::Ref<NSMutableAttributedString> initWithAttributedString(const NSAttributedString* other);

    // addAttribute:value:range:: sets one attribute to value over range, replacing every earlier
    // value of it there and leaving the other attributes alone. NSInvalidArgumentException for
    // an absent value, NSRangeException for a range that leaves the text.
    void addAttribute(std::string_view name, id value, NSRange range);
    // setAttributes:range:: replaces all attributes over range (none: no attributes).
    void setAttributes(const NSDictionary* attributes, NSRange range);
    // appendAttributedString:: adds the other text's characters and attributes at the end.
    void appendAttributedString(const NSAttributedString* other);

  private:
    // Splits runs so that one starts at `location` (location <= length); answers its index.
    std::size_t splitAt(NSUInteger location);
    void mergeEqualNeighbours();
    template <class Change>
    void changeRuns(NSRange range, Change change);
};

}  // namespace foundation

using foundation::NSAttributedString;
using foundation::NSMutableAttributedString;
