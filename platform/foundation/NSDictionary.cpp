#include "platform/foundation/NSDictionary.h"

#include "platform/foundation/NSString.h"

namespace foundation {

Class NSDictionary::staticClass() {
    static Class cls = objc::registerClass("NSDictionary", NSObject::staticClass(),
                                           objc::factoryFor<NSDictionary>());
    return cls;
}

Class NSMutableDictionary::staticClass() {
    static Class cls = objc::registerClass("NSMutableDictionary", NSDictionary::staticClass(),
                                           objc::factoryFor<NSMutableDictionary>());
    return cls;
}

objc::Ref<NSDictionary> NSDictionary::dictionaryWithEntries(const std::vector<Entry>& entries) {
    auto dict = dictionary();
    dict->entries_.reserve(entries.size());
    dict->index_.reserve(entries.size());
    for (const auto& [key, value] : entries) dict->setEntry(value, key);
    return dict;
}

std::size_t NSDictionary::KeyHash::operator()(const Object* key) const {
    auto* ns = dynamic_cast<const objc::NSObject*>(key);
    return ns ? ns->hash() : std::hash<const void*>{}(key);
}

id NSDictionary::objectForKey(const Object* key) const {
    if (!key) return nil;
    auto it = index_.find(key);
    return it == index_.end() ? nil : entries_[it->second].second.get();
}

id NSDictionary::objectForKey(std::string_view key) const {
    NSString probe{std::string(key)};
    return objectForKey(&probe);
}

void NSDictionary::setEntry(id value, id key) {
    if (!key) return;
    if (!value) return removeEntry(key);
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second].second = objc::Ref<Object>::retain(value);
        return;
    }
    entries_.emplace_back(objc::Ref<Object>::retain(key), objc::Ref<Object>::retain(value));
    index_.emplace(entries_.back().first.get(), entries_.size() - 1);
}

void NSDictionary::removeEntry(const Object* key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first.get(), i);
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
        if (!objc::isEqual(dict->objectForKey(key.get()), value)) return false;
    }
    return true;
}

objc::Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithDictionary(
    const NSDictionary* other) {
    auto copy = dictionary();
    if (other) {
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
