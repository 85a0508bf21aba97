// NSDictionary and NSMutableDictionary: keys to objects, keys compared with isEqual:. Entries
// keep the order in which their keys were first set.
//
// Nearly every dictionary of the system is small (a settings file, an Info.plist, a notification's
// user info) and keyed by strings; it is read far more often than built. A lookup of a string
// key compares text directly (no dynamic type query, no probe object), and a dictionary of a few
// entries is searched in order, with no table beside it; a larger one keeps an open-addressed
// table of its entries by hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objc/nsobject.h"

namespace foundation {

class NSDictionary : public objc::NSObject {
  public:
    using Entry = std::pair<objc::Ref<objc::Object>, objc::Ref<objc::Object>>;

    static Class staticClass();
    explicit NSDictionary(Class cls = staticClass()) : NSObject(cls) {}

    static objc::Ref<NSDictionary> dictionary() { return objc::make<NSDictionary>(); }
    // A dictionary of these entries; a later entry of the same key replaces an earlier one.
    static objc::Ref<NSDictionary> dictionaryWithEntries(const std::vector<Entry>& entries);
    static objc::Ref<NSDictionary> dictionaryWithEntries(std::vector<Entry>&& entries);
    // The top-level dictionary of the property-list file (XML or binary) at a device path, or
    // none when the file is missing, unreadable, not a property list or not a dictionary at the
    // top; never a partial result (initWithContentsOfFile:, dictionaryWithContentsOfFile:).
    static objc::Ref<NSDictionary> dictionaryWithContentsOfFile(std::string_view devicePath);

    // Writes the whole dictionary as a property list to a device path; atomically: through a
    // temporary file in the same folder that then replaces the target. True when it succeeded.
    bool writeToFile(std::string_view devicePath, bool atomically) const;

    std::size_t count() const noexcept { return entries_.size(); }
    // The value of key, or none when the key is absent (objectForKey:, objectForKeyedSubscript:).
    id objectForKey(const Object* key) const;
    id objectForKey(std::string_view key) const;
    id operator[](std::string_view key) const { return objectForKey(key); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }

    std::string description() const override;
    bool isEqual(const Object* other) const override;

  protected:
    void setEntry(id value, id key);
    void removeEntry(const Object* key);

  private:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    // Up to this many entries a lookup walks them in order; past it, the table is kept.
    static constexpr std::size_t kEntriesSearchedInOrder = 8;

    // The index of the entry whose key equals `key` (isEqual:, equal hashes), or kNotFound.
    std::size_t indexOf(const Object* key) const;
    std::size_t indexOfText(std::string_view key) const;
    // Adds an entry of a key not held yet.
    void append(objc::Ref<Object> key, objc::Ref<Object> value);
    void setOwnedEntry(objc::Ref<Object> value, objc::Ref<Object> key);
    void rebuildTable();
    void placeInTable(std::size_t entry);

    std::vector<Entry> entries_;
    // Past kEntriesSearchedInOrder entries: each entry's key hash, and an open-addressed table
    // of entry indexes plus one (0 is a free slot), a power of two at least twice the count.
    std::vector<std::size_t> hashes_;
    std::vector<std::uint32_t> slots_;
};

class NSMutableDictionary : public NSDictionary {
  public:
    static Class staticClass();
    explicit NSMutableDictionary(Class cls = staticClass()) : NSDictionary(cls) {}

    static objc::Ref<NSMutableDictionary> dictionary() { return objc::make<NSMutableDictionary>(); }
    static objc::Ref<NSMutableDictionary> dictionaryWithDictionary(const NSDictionary* other);
    // As NSDictionary's, but mutable.
    static objc::Ref<NSMutableDictionary> dictionaryWithContentsOfFile(std::string_view devicePath);

    // For a writer that replaces a whole file with a changed copy of it (the settings page):
    // the dictionary to change, and whether the file may be replaced at all.
    struct ContentsToRewrite {
        // The file's dictionary; a new empty one when the file is missing or its content is not
        // a property-list dictionary.
        objc::Ref<NSMutableDictionary> dictionary;
        // False when the file is there but was not read whole and exactly (permission, an I/O
        // error, larger than the size cap, a value that writing back would change): replacing
        // it would lose what it holds. `why` says which, for the log.
        bool mayReplace = true;
        std::string why;
    };
    static ContentsToRewrite contentsToRewriteFile(std::string_view devicePath);

    // Replaces any earlier value of key; other keys are untouched. A none value removes the key.
    void setObject(id value, id key);
    void setObject(id value, std::string_view key);
    void removeObjectForKey(const Object* key) { removeEntry(key); }
};

}  // namespace foundation

using foundation::NSDictionary;
using foundation::NSMutableDictionary;
