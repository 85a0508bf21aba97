/*
 * Keeps entries in a vector and finds a key by walking it or, once it is large enough, through a
 * hash table of positions in it. Writes go through setOwnedEntry or removeEntry, which first look
 * the key up with indexOf and then replace a value, append or erase. The table refers to entries
 * by position, so a change that adds or shifts entries must bring hashes_ and slots_ up to date
 * before the next lookup. Lookup by object and lookup by text follow the same steps and must stay
 * in agreement.
 */
#include "platform/foundation/NSDictionary.h"

#include <functional>

#include "platform/foundation/NSString.h"

namespace foundation {

Class NSDictionary::staticClass() {
    static Class cls = objc::registerClass("NSDictionary", NSObject::staticClass(),
                                           objc::factoryFor<NSDictionary>());
    return cls;
}

// Asking for the superclass here registers NSDictionary first, whichever of the two classes is
// used first.
Class NSMutableDictionary::staticClass() {
    static Class cls = objc::registerClass("NSMutableDictionary", NSDictionary::staticClass(),
                                           objc::factoryFor<NSMutableDictionary>());
    return cls;
}

namespace {

// A key that is exactly an NSString (the class itself, never a subclass that may define its own
// equality or hash): its text decides equality and hash alone.
const NSString* plainString(const objc::Object* key) {
    return key->isa() == NSString::staticClass() ? static_cast<const NSString*>(key) : nullptr;
}

std::size_t textHash(std::string_view text) {
    // The same value as NSString::hash, which hashes the text as a std::string.
    return std::hash<std::string_view>{}(text);
}

std::size_t keyHash(const objc::Object* key) {
    // A plain string is hashed by its text directly; an instance of a subclass goes on to its own
    // hash(), and an object that is not an NSObject is hashed by its address.
    if (const NSString* text = plainString(key)) return textHash(text->utf8());
    auto* ns = dynamic_cast<const objc::NSObject*>(key);
    return ns ? ns->hash() : std::hash<const void*>{}(key);
}

// isEqual: between a key looked up and a key held, with equal hashes.
bool sameKey(const objc::Object* probe, const objc::Object* held) {
    if (probe == held) return true;
    const NSString* probeText = plainString(probe);
    const NSString* heldText = probeText ? plainString(held) : nullptr;
    if (heldText) return probeText->utf8() == heldText->utf8();
    return objc::isEqual(probe, held);
}

// isEqual: between a string key looked up by its text and a key held of another class.
bool textEqualsKey(std::string_view text, const objc::Object* held) {
    // isEqual needs an object on both sides, so one is built here. Both callers compare hashes
    // first, which keeps this cost rare.
    const NSString probe{std::string(text)};
    return objc::isEqual(&probe, held);
}

}  // namespace

objc::Ref<NSDictionary> NSDictionary::dictionaryWithEntries(const std::vector<Entry>& entries) {
    auto dict = dictionary();
    dict->entries_.reserve(entries.size());
    for (const auto& [key, value] : entries) dict->setEntry(value, key);
    return dict;
}

objc::Ref<NSDictionary> NSDictionary::dictionaryWithEntries(std::vector<Entry>&& entries) {
    auto dict = dictionary();
    dict->entries_.reserve(entries.size());
    // Goes through the same duplicate check as the copying overload, but hands the references over
    // instead of retaining them again. The moved-from pairs left behind are then cleared.
    for (auto& [key, value] : entries) dict->setOwnedEntry(std::move(value), std::move(key));
    entries.clear();
    return dict;
}

std::size_t NSDictionary::indexOf(const Object* key) const {
    if (slots_.empty()) {
        // In order: a string key against a string key by text alone; any other pair as the
        // table would match them, equal hashes and then isEqual:.
        const NSString* probeText = plainString(key);
        std::size_t probeHash = 0;
        bool hashed = false;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Object* held = entries_[i].first.get();
            if (held == key) return i;
            const NSString* heldText = probeText ? plainString(held) : nullptr;
            if (heldText) {
                if (heldText->utf8() == probeText->utf8()) return i;
                // For two plain strings the text has already decided, so neither hashing nor
                // isEqual is needed.
                continue;
            }
            // The probe is hashed at most once, and not at all while only plain strings are
            // compared with each other.
            if (!hashed) probeHash = keyHash(key), hashed = true;
            if (keyHash(held) == probeHash && objc::isEqual(key, held)) return i;
        }
        return kNotFound;
    }
    const std::size_t hash = keyHash(key);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing: with 32 slots the mask is 31, so hash 63 starts at slot 31 and wraps to slot
    // 0. The loop ends because at least half of the slots are free.
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t i = slots_[slot] - 1;
        // The stored hash rules out most other keys that share the probe path before the costlier
        // comparison.
        if (hashes_[i] == hash && sameKey(key, entries_[i].first.get())) return i;
    }
    return kNotFound;
}

std::size_t NSDictionary::indexOfText(std::string_view key) const {
    if (slots_.empty()) {
        std::size_t probeHash = 0;
        bool hashed = false;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Object* held = entries_[i].first.get();
            if (const NSString* heldText = plainString(held)) {
                if (heldText->utf8() == key) return i;
                continue;
            }
            if (!hashed) probeHash = textHash(key), hashed = true;
            if (keyHash(held) == probeHash && textEqualsKey(key, held)) return i;
        }
        return kNotFound;
    }
    // Must equal the keyHash of a string key with the same text, or the probe would start at
    // another slot and miss it.
    const std::size_t hash = textHash(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t i = slots_[slot] - 1;
        if (hashes_[i] != hash) continue;
        const Object* held = entries_[i].first.get();
        if (const NSString* heldText = plainString(held)) {
            if (heldText->utf8() == key) return i;
        } else if (textEqualsKey(key, held)) {
            return i;
        }
    }
    return kNotFound;
}

id NSDictionary::objectForKey(const Object* key) const {
    if (!key) return nil;
    const std::size_t i = indexOf(key);
    return i == kNotFound ? nil : entries_[i].second.get();
}

id NSDictionary::objectForKey(std::string_view key) const {
    const std::size_t i = indexOfText(key);
    return i == kNotFound ? nil : entries_[i].second.get();
}

void NSDictionary::placeInTable(std::size_t entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashes_[entry] & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    // Entry 0 is stored as 1, because 0 marks a free slot; the lookups subtract the one again.
    slots_[slot] = static_cast<std::uint32_t>(entry + 1);
}

void NSDictionary::rebuildTable() {
    // Cleared before the size test, so a dictionary that has shrunk to eight entries goes back to
    // the ordered search: empty slots_ is what the lookups test for.
    hashes_.clear();
    slots_.clear();
    if (entries_.size() <= kEntriesSearchedInOrder) return;
    // Nine entries need 18 slots and get 32; seventeen need 34 and get 64.
    std::size_t size = 16;
    while (size < entries_.size() * 2) size *= 2;
    slots_.assign(size, 0);
    hashes_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        hashes_.push_back(keyHash(entries_[i].first.get()));
        placeInTable(i);
    }
}

void NSDictionary::append(objc::Ref<Object> key, objc::Ref<Object> value) {
    entries_.emplace_back(std::move(key), std::move(value));
    // The ninth entry creates the table. rebuildTable hashes the entries already in the vector,
    // the new one included, so nothing more is to be placed.
    if (slots_.empty()) {
        if (entries_.size() > kEntriesSearchedInOrder) rebuildTable();
        return;
    }
    // With 32 slots the sixteenth entry still fits, and the seventeenth (34 > 32) forces a rebuild
    // with 64. This keeps the free slots that end the probe loops.
    if (entries_.size() * 2 > slots_.size()) return rebuildTable();
    hashes_.push_back(keyHash(entries_.back().first.get()));
    placeInTable(entries_.size() - 1);
}

void NSDictionary::setEntry(id value, id key) {
    setOwnedEntry(objc::Ref<Object>::retain(value), objc::Ref<Object>::retain(key));
}

void NSDictionary::setOwnedEntry(objc::Ref<Object> value, objc::Ref<Object> key) {
    if (!key) return;
    // A null value is never stored, so a null from objectForKey means that the key is absent.
    if (!value) return removeEntry(key);
    if (const std::size_t i = indexOf(key); i != kNotFound) {
        // Only the value changes: the entry keeps its place and its first key object, so the table
        // stays valid.
        entries_[i].second = std::move(value);
        return;
    }
    append(std::move(key), std::move(value));
}

void NSDictionary::removeEntry(const Object* key) {
    const std::size_t i = indexOf(key);
    if (i == kNotFound) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing moves each later entry down by one, which makes the stored positions wrong, so the
    // whole table is made anew. A removal therefore costs time in proportion to the count.
    rebuildTable();
}

std::string NSDictionary::description() const {
    std::string text = "{";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        text += i ? "; " : "";
        text += objc::describe(entries_[i].first) + " = " + objc::describe(entries_[i].second);
    }
    return text + "}";
}

bool NSDictionary::isEqual(const Object* other) const {
    auto* dict = objc::cast<NSDictionary>(const_cast<Object*>(other));
    if (!dict || dict->count() != count()) return false;
    for (const auto& [key, value] : entries_) {
        // Order does not matter. Keys are distinct within a dictionary, so with equal counts it is
        // enough to look up each key of this one in the other.
        if (!objc::isEqual(dict->objectForKey(key.get()), value)) return false;
    }
    return true;
}

objc::Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithDictionary(
    const NSDictionary* other) {
    auto copy = dictionary();
    if (other) {
        // A shallow copy: the new dictionary has its own entries but shares the key and value
        // objects with the other.
        for (const auto& [key, value] : other->entries()) copy->setObject(value, key);
    }
    return copy;
}

void NSMutableDictionary::setObject(id value, id key) {
    setEntry(value, key);
}

void NSMutableDictionary::setObject(id value, std::string_view key) {
    auto name = NSString::string(key);
    setEntry(value, name);
}

}  // namespace foundation
