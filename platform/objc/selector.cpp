/*
 * Interns method names. The first request for a name stores its selector under the exclusive lock,
 * and later requests find it under the shared lock and get the same pointer.
 */
#include "platform/objc/selector.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace {

// Interned selectors live for the whole process: their names and addresses never move.
struct SelectorTable {
    std::shared_mutex mutex;
    std::unordered_map<std::string_view, std::unique_ptr<objc::Selector>> byName;
    std::unordered_map<std::string_view, std::unique_ptr<std::string>> names;
};

SelectorTable& table() {
    static auto* instance =
        new SelectorTable;  // never destroyed: selectors outlive static teardown
    return *instance;
}

}  // namespace

SEL sel_registerName(std::string_view name) {
    SelectorTable& t = table();
    {
        std::shared_lock lock(t.mutex);
        if (auto it = t.byName.find(name); it != t.byName.end()) return it->second.get();
    }
    std::unique_lock lock(t.mutex);
    // Another thread may have added the name between the two locks; without this second look the
    // caller could get a pointer that is not the table's.
    if (auto it = t.byName.find(name); it != t.byName.end()) return it->second.get();
    auto stored = std::make_unique<std::string>(name);
    // The key views the stored string, not the caller's buffer, which may not outlive the call.
    std::string_view key = *stored;
    auto selector = std::make_unique<objc::Selector>(objc::Selector{stored->c_str()});
    SEL result = selector.get();
    t.names.emplace(key, std::move(stored));
    t.byName.emplace(key, std::move(selector));
    return result;
}

const char* sel_getName(SEL sel) {
    return sel ? sel->name : "<null selector>";
}
