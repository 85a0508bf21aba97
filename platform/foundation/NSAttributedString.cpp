/*
 * Keeps a text as a string plus a list of runs whose lengths add up to length_. Lookups walk the
 * runs, summing lengths until the index falls inside one. Attribute edits check their range, split
 * runs at its two ends, replace the dictionaries in between and merge equal neighbours again.
 * Texts can share run dictionaries, so an edit puts a new dictionary in the run and leaves the
 * present one untouched.
 */
#include "platform/foundation/NSAttributedString.h"

#include "platform/foundation/NSException.h"

namespace foundation {

namespace {

// The byte offset of a UTF-16 position in UTF-8 text, counted as NSString::length counts.
std::size_t byteOffset(const std::string& text, NSUInteger units) {
    // In "aé😀b" the characters start at bytes 0, 1, 3 and 7 and at units 0, 1, 2 and 4, so units 2
    // gives byte 3. A position inside a surrogate pair, here 3, moves on to the next character,
    // byte 7. Positions past the end give text.size().
    std::size_t at = 0;
    for (NSUInteger counted = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Continuation bytes (10xxxxxx) belong to the character already counted. Skipping them
        // before the test below makes the loop stop only on a character's first byte.
        if ((byte & 0xC0) == 0x80) continue;
        if (counted >= units) break;
        // A lead byte from 0xF0 up starts a four-byte character, which takes two UTF-16 units.
        counted += byte >= 0xF0 ? 2 : 1;
    }
    return at;
}

objc::Ref<NSDictionary> copied(const NSDictionary* attributes) {
    // The run gets its own dictionary, so later changes to the caller's do not reach the text.
    return NSMutableDictionary::dictionaryWithDictionary(attributes);
}

}  // namespace

Class NSAttributedString::staticClass() {
    static Class cls = objc::registerClass("NSAttributedString", NSObject::staticClass(),
                                           objc::factoryFor<NSAttributedString>());
    return cls;
}

Class NSMutableAttributedString::staticClass() {
    static Class cls =
        objc::registerClass("NSMutableAttributedString", NSAttributedString::staticClass(),
                            objc::factoryFor<NSMutableAttributedString>());
    return cls;
}

// string_ starts as an empty string, not null, because the other methods dereference it unchecked.
NSAttributedString::NSAttributedString(Class cls) : NSObject(cls), string_(NSString::string("")) {}

objc::Ref<NSAttributedString> NSAttributedString::initWithString(const NSString* text,
                                                                 const NSDictionary* attributes) {
    string_ = NSString::string(text ? std::string_view(text->utf8()) : std::string_view());
    length_ = string_->length();
    runs_.clear();
    // Empty text gets no run at all, since no run may be empty; its attributes are dropped.
    if (length_ > 0) runs_.push_back({length_, copied(attributes)});
    return objc::Ref<NSAttributedString>::retain(this);
}

objc::Ref<NSAttributedString> NSAttributedString::initWithAttributedString(
    const NSAttributedString* other) {
    if (other) {
        assign(*other);
    } else {
        initWithString(nullptr);
    }
    return objc::Ref<NSAttributedString>::retain(this);
}

void NSAttributedString::assign(const NSAttributedString& other) {
    if (&other == this) return;
    string_ = other.string_;
    length_ = other.length_;
    runs_ = other.runs_;  // the dictionaries are never changed in a run, so sharing them is safe
}

void NSAttributedString::checkIndex(NSUInteger index, const char* method) const {
    // An index equal to length_ is refused, which also rules out every index of an empty text.
    // Lookups rely on this to find a run.
    if (index >= length_) {
        NSException::raise(NSRangeException, std::string(method) + ": index " +
                                                 std::to_string(index) + " out of bounds; length " +
                                                 std::to_string(length_));
    }
}

void NSAttributedString::checkRange(NSRange range, const char* method) const {
    // Subtracting from length_ avoids the overflow that location + length could have. With length_
    // 5, {3, 2} and the empty {5, 0} pass, while {3, 3} fails because only 2 units remain.
    if (range.location > length_ || range.length > length_ - range.location) {
        NSException::raise(NSRangeException,
                           std::string(method) + ": range {" + std::to_string(range.location) +
                               ", " + std::to_string(range.length) + "} out of bounds; length " +
                               std::to_string(length_));
    }
}

objc::Ref<NSDictionary> NSAttributedString::attributesAtIndex(NSUInteger index,
                                                              NSRange* effectiveRange) const {
    checkIndex(index, "-[NSAttributedString attributesAtIndex:effectiveRange:]");
    NSUInteger start = 0;
    for (const Run& run : runs_) {
        if (index < start + run.length) {
            if (effectiveRange) *effectiveRange = NSMakeRange(start, run.length);
            return run.attributes;
        }
        start += run.length;
    }
    return nullptr;  // not reached: the runs cover the text
}

objc::Ref<objc::Object> NSAttributedString::attributeAtIndex(std::string_view name,
                                                             NSUInteger index,
                                                             NSRange* effectiveRange) const {
    checkIndex(index, "-[NSAttributedString attribute:atIndex:effectiveRange:]");
    std::size_t found = 0;
    NSUInteger foundStart = 0;
    // The step adds the length of the run just passed and then advances found. checkIndex has
    // ensured that some run holds the index, so found is valid after the loop.
    for (NSUInteger start = 0; found < runs_.size(); start += runs_[found++].length) {
        if (index < start + runs_[found].length) {
            foundStart = start;
            break;
        }
    }
    objc::Object* value = runs_[found].attributes->objectForKey(name);
    // Neighbouring runs can share this value while differing in other attributes, so the range is
    // widened both ways. With runs of 2, 3 and 4 units, the first two in the same font, index 3
    // lies in the second run (start 2); first drops to 0, end stays 5, and the range is {0, 5}.
    if (effectiveRange) {
        NSUInteger first = foundStart;
        NSUInteger end = foundStart + runs_[found].length;
        // The decrement happens inside the test, so the walk begins at the run before found and
        // does not start when found is 0.
        for (std::size_t i = found;
             i-- > 0 && objc::isEqual(runs_[i].attributes->objectForKey(name), value);) {
            first -= runs_[i].length;
        }
        for (std::size_t i = found + 1;
             i < runs_.size() && objc::isEqual(runs_[i].attributes->objectForKey(name), value);
             ++i) {
            end += runs_[i].length;
        }
        *effectiveRange = NSMakeRange(first, end - first);
    }
    return objc::Ref<objc::Object>::retain(value);
}

objc::Ref<NSAttributedString> NSAttributedString::copy() const {
    auto* self = const_cast<NSAttributedString*>(this);
    // A mutable receiver needs a separate object, as later edits would otherwise show in the copy.
    if (!objc::isKindOf(this, NSMutableAttributedString::staticClass())) {
        return objc::Ref<NSAttributedString>::retain(self);
    }
    return objc::make<NSAttributedString>()->initWithAttributedString(this);
}

objc::Ref<NSMutableAttributedString> NSAttributedString::mutableCopy() const {
    return objc::make<NSMutableAttributedString>()->initWithAttributedString(this);
}

bool NSAttributedString::isEqualToAttributedString(const NSAttributedString* other) const {
    if (!other || !string_->isEqualToString(other->string_) ||
        runs_.size() != other->runs_.size()) {
        return false;
    }
    // Comparing run by run is enough because edits merge equal neighbours, so the same attributes
    // over the same text divide into the same runs.
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (runs_[i].length != other->runs_[i].length ||
            !runs_[i].attributes->isEqual(other->runs_[i].attributes)) {
            return false;
        }
    }
    return true;
}

std::string NSAttributedString::description() const {
    const std::string& text = string_->utf8();
    std::string out;
    NSUInteger start = 0;
    for (const Run& run : runs_) {
        // Run lengths count UTF-16 units but substr needs bytes, so both ends are converted.
        const std::size_t from = byteOffset(text, start);
        const std::size_t to = byteOffset(text, start + run.length);
        out += text.substr(from, to - from) + run.attributes->description();
        start += run.length;
    }
    return out;
}

bool NSAttributedString::isEqual(const Object* other) const {
    return isEqualToAttributedString(objc::cast<NSAttributedString>(const_cast<Object*>(other)));
}

std::size_t NSAttributedString::hash() const {
    // Equal texts have equal strings, so hashing the string alone agrees with isEqual; texts
    // differing only in attributes share a hash.
    return string_->hash();
}

objc::Ref<NSMutableAttributedString> NSMutableAttributedString::initWithString(
    const NSString* text, const NSDictionary* attributes) {
    NSAttributedString::initWithString(text, attributes);
    // The base init has filled this same object; only the returned type differs.
    return objc::Ref<NSMutableAttributedString>::retain(this);
}

objc::Ref<NSMutableAttributedString> NSMutableAttributedString::initWithAttributedString(
    const NSAttributedString* other) {
    NSAttributedString::initWithAttributedString(other);
    return objc::Ref<NSMutableAttributedString>::retain(this);
}

// With runs of 5 and 3 units, location 2 gives runs 2, 3, 3 and answers 1. Location 5 is already a
// boundary and answers 1 without splitting. Location 8, the end, answers 2, one past the last run.
std::size_t NSMutableAttributedString::splitAt(NSUInteger location) {
    NSUInteger start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (location == start) return i;
        if (location < start + runs_[i].length) {
            const NSUInteger head = location - start;
            // Both halves share one dictionary, so equal neighbours exist until
            // mergeEqualNeighbours runs.
            Run tail{runs_[i].length - head, runs_[i].attributes};
            runs_[i].length = head;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += runs_[i].length;
    }
    return runs_.size();
}

void NSMutableAttributedString::mergeEqualNeighbours() {
    std::vector<Run> merged;
    for (Run& run : runs_) {
        // Each run is compared with the last merged one, so a whole series of equal runs collapses
        // into one.
        if (!merged.empty() && merged.back().attributes->isEqual(run.attributes)) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs_ = std::move(merged);
}

// Gives every run inside range the attributes `change` makes from its present ones.
template <class Change>
void NSMutableAttributedString::changeRuns(NSRange range, Change change) {
    if (range.length == 0) return;
    const std::size_t first = splitAt(range.location);
    // The start must be split first: this second split lies further on and inserts only behind
    // first, which therefore stays valid. In the other order, splitting the start could shift end
    // by one.
    const std::size_t end = splitAt(NSMaxRange(range));
    for (std::size_t i = first; i < end; ++i) runs_[i].attributes = change(runs_[i].attributes);
    mergeEqualNeighbours();
}

void NSMutableAttributedString::addAttribute(std::string_view name, id value, NSRange range) {
    if (!value) {
        NSException::raise(
            NSInvalidArgumentException,
            "NSConcreteMutableAttributedString addAttribute:value:range:: nil value");
    }
    checkRange(range, "NSConcreteMutableAttributedString addAttribute:value:range:");
    changeRuns(range, [&](const objc::Ref<NSDictionary>& present) {
        // The present dictionary may also serve other runs or texts, so the attribute is set in a
        // copy.
        auto changed = NSMutableDictionary::dictionaryWithDictionary(present);
        changed->setObject(value, name);
        return objc::Ref<NSDictionary>(std::move(changed));
    });
}

void NSMutableAttributedString::setAttributes(const NSDictionary* attributes, NSRange range) {
    checkRange(range, "NSConcreteMutableAttributedString setAttributes:range:");
    // Copied once, outside the callback, so every run in the range shares one dictionary and the
    // merge joins them.
    const objc::Ref<NSDictionary> replacement = copied(attributes);
    changeRuns(range, [&](const objc::Ref<NSDictionary>&) { return replacement; });
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString* other) {
    if (!other || other->length() == 0) return;
    const std::vector<Run> added = other->runs_;  // copied first: other may be this text
    string_ = string_->stringByAppendingString(other->string_->utf8());
    length_ += other->length_;
    runs_.insert(runs_.end(), added.begin(), added.end());
    // The last old run and the first added one may have equal attributes and must then become one.
    mergeEqualNeighbours();
}

}  // namespace foundation
