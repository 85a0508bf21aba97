#include "platform/foundation/LibplistValues.h"

#include <cstddef>
#include <cstring>

namespace foundation::detail {

namespace {

// libplist's value record (plist_data_t): the value, its byte length, its type.
struct ValueRecord {
    union {
        std::uint64_t integer;
        double real;
        const char* text;
    };
    std::uint64_t length;
    plist_type type;
};

// libplist 2.2's node (libcnary's node_t: next, prev, two counts, then the value record) holds
// the record's address in its fourth pointer-sized field.
constexpr std::size_t kRecordSlot = 3;

const ValueRecord* recordAt(plist_t node) {
    void* field = nullptr;
    std::memcpy(&field, static_cast<const char*>(node) + kRecordSlot * sizeof(void*), sizeof field);
    return static_cast<const ValueRecord*>(field);
}

// True when nodes made through the public interface (a date of 1.5 s, a signed -2 and an
// unsigned 2^64 - 2) hold the records this file expects, so the layout is the one above.
bool layoutAsExpected() {
    PlistNode date(::plist_new_date(1, 500000));
    PlistNode negative(::plist_new_uint(static_cast<std::uint64_t>(-2)));
    static constexpr char kUnsigned[] =
        "<plist version=\"1.0\"><integer>18446744073709551614</integer></plist>";
    plist_t parsed = nullptr;
    ::plist_from_xml(kUnsigned, sizeof kUnsigned - 1, &parsed);
    PlistNode wide(parsed);
    if (!date || !negative || !wide) return false;
    auto holds = [](plist_t node, plist_type type, std::uint64_t length) {
        const ValueRecord* record = recordAt(node);
        return record && record->type == type && record->length == length;
    };
    return holds(date.get(), PLIST_DATE, 8) && recordAt(date.get())->real == 1.5 &&
           holds(negative.get(), PLIST_UINT, 8) &&
           recordAt(negative.get())->integer == static_cast<std::uint64_t>(-2) &&
           holds(wide.get(), PLIST_UINT, 16) && recordAt(wide.get())->integer == UINT64_MAX - 1;
}

// True when a dictionary key made through the public interface holds its text in the record.
bool keyLayoutAsExpected() {
    static constexpr char kDictionary[] = "<plist><dict><key>ab</key><true/></dict></plist>";
    plist_t parsed = nullptr;
    ::plist_from_xml(kDictionary, sizeof kDictionary - 1, &parsed);
    PlistNode dict(parsed);
    plist_t value = dict ? ::plist_dict_get_item(dict.get(), "ab") : nullptr;
    plist_t key = value ? ::plist_dict_item_get_key(value) : nullptr;
    if (!key || ::plist_get_node_type(key) != PLIST_KEY) return false;
    const ValueRecord* record = recordAt(key);
    return record && record->type == PLIST_KEY && record->text &&
           std::strcmp(record->text, "ab") == 0;
}

const ValueRecord* recordOf(plist_t node, plist_type type) {
    static const bool usable = layoutAsExpected();
    if (!usable || !node || ::plist_get_node_type(node) != type) return nullptr;
    return recordAt(node);
}

}  // namespace

std::optional<PlistInteger> exactInteger(plist_t node) {
    const ValueRecord* record = recordOf(node, PLIST_UINT);
    if (!record) return std::nullopt;
    return PlistInteger{record->integer, record->length == 16 && record->integer > INT64_MAX};
}

std::optional<double> exactDate(plist_t node) {
    const ValueRecord* record = recordOf(node, PLIST_DATE);
    if (!record) return std::nullopt;
    return record->real;
}

std::optional<std::string_view> keyText(plist_t node) {
    static const bool usable = keyLayoutAsExpected();
    if (!usable || !node || ::plist_get_node_type(node) != PLIST_KEY) return std::nullopt;
    const ValueRecord* record = recordAt(node);
    if (!record->text) return std::nullopt;
    return std::string_view(record->text);  // up to its NUL, as plist_get_key_val copies it
}

}  // namespace foundation::detail
