// NSDictionary and NSMutableDictionary: keys to objects, keys compared with isEqual:. Entries
// keep the order in which their keys were first set.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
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
    struct KeyHash {
        std::size_t operator()(const Object* key) const;
    };
    struct KeyEqual {
        bool operator()(const Object* a, const Object* b) const { return objc::isEqual(a, b); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<const Object*, std::size_t, KeyHash, KeyEqual> index_;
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
