// Reading property lists through libplist, on the caller's thread.
//
// libplist 2.2 recurses without a depth limit while parsing and while freeing, takes quadratic
// time over deep binary documents and copies shared binary objects at every reference; the
// bytes are therefore checked first (PropertyListCheck.h) and the tree libplist makes is turned
// into objects without recursion, so a read's stack is bounded by the depth limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/LibplistValues.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PlistNode.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/XmlEncoding.h"
#include "support/file_descriptor.h"
#include "support/utf8.h"

namespace foundation {

namespace {

struct FileBytes {
    PropertyListFileStatus status;
    std::string bytes;
};

// The whole file, when it is a readable regular file within the size cap.
FileBytes readCapped(const std::string& file) {
    constexpr auto kUnreadable = PropertyListFileStatus::Unreadable;
    // O_NONBLOCK: a FIFO planted at the path must not hang the reader; it is refused below.
    support::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        const bool absent = errno == ENOENT || errno == ENOTDIR;
        return {absent ? PropertyListFileStatus::Missing : kUnreadable, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {kUnreadable, {}};
    if (static_cast<std::uint64_t>(info.st_size) > kMaxPropertyListBytes) return {kUnreadable, {}};
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');  // +1 notices growth
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const long got = support::readSome(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) return {kUnreadable, {}};
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        // A regular file answers less than asked only at its end: no second read to hear so.
        if (filled < bytes.size()) break;
    }
    if (filled > kMaxPropertyListBytes) return {kUnreadable, {}};
    bytes.resize(filled);
    return {PropertyListFileStatus::Read, std::move(bytes)};
}

objc::Ref<NSString> stringOf(const char* text, std::uint64_t length) {
    if (!text) return nullptr;
    std::string_view view(text, static_cast<std::size_t>(length));
    if (!support::isValidUtf8(view)) return nullptr;
    return NSString::string(view);
}

// The object of a libplist node that holds no other; none when it is not a value of ours.
// Clears `exact` when the value read differs from the document's own.
objc::Ref<objc::Object> scalarObject(plist_t node, bool& exact) {
    switch (::plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            ::plist_get_bool_val(node, &value);
            return NSNumber::numberWithBool(value != 0);
        }
        case PLIST_UINT: {
            if (auto integer = detail::exactInteger(node)) {
                if (integer->unsignedBeyondSigned)
                    return NSNumber::numberWithUnsignedLongLong(integer->bits);
                return NSNumber::numberWithInteger(static_cast<std::int64_t>(integer->bits));
            }
            // Without libplist's own record, a value with the top bit set may be either sign.
            std::uint64_t value = 0;
            ::plist_get_uint_val(node, &value);
            if (value > INT64_MAX) exact = false;
            return NSNumber::numberWithInteger(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            ::plist_get_real_val(node, &value);
            return NSNumber::numberWithDouble(value);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = ::plist_get_string_ptr(node, &length);
            return stringOf(text, length);
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = ::plist_get_data_ptr(node, &length);
            if (!bytes && length) return nullptr;
            auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
            return NSData::dataWithBytes(std::vector<std::uint8_t>(begin, begin + length));
        }
        case PLIST_DATE: {
            auto seconds = detail::exactDate(node);
            if (!seconds) {
                std::int32_t whole = 0, micros = 0;
                ::plist_get_date_val(node, &whole, &micros);
                seconds = whole + micros / 1e6;
                exact = false;
            }
            // A date outside the years 1 to 9999 (or not a number) is no calendar date any
            // reader of the file could show or write back; such a file is refused whole.
            if (!(*seconds >= detail::kFirstDate && *seconds < detail::kPastLastDate))
                return nullptr;
            return objc::make<NSDate>(*seconds);
        }
        default:
            return nullptr;  // keys as values, UIDs and nulls are not values of ours
    }
}

// The key of a dictionary's value, read in place where libplist's layout allows.
objc::Ref<NSString> keyOf(plist_t value) {
    plist_t keyNode = ::plist_dict_item_get_key(value);
    if (auto text = detail::keyText(keyNode)) return stringOf(text->data(), text->size());
    char* name = nullptr;
    if (keyNode) ::plist_get_key_val(keyNode, &name);
    std::unique_ptr<char, void (*)(void*)> ownName(name, std::free);
    return name ? stringOf(name, std::strlen(name)) : nullptr;
}

bool isContainer(plist_t node) {
    const plist_type type = ::plist_get_node_type(node);
    return type == PLIST_ARRAY || type == PLIST_DICT;
}

// Where a node of libplist's tree stands in a binary document, for the strings libplist cuts
// short: the object index, walked beside the tree (libplist copies a shared object at every
// reference, so its tree is the document's objects expanded from the top, in order).
class BinaryObjects {
  public:
    explicit BinaryObjects(std::string_view bytes) : bytes_(bytes) {}
    bool active() const { return !bytes_.empty(); }
    std::size_t top() const { return detail::binaryTopObject(bytes_); }
    std::vector<std::size_t> references(std::size_t object) const {
        return detail::binaryReferences(bytes_, object);
    }
    // For a string object libplist cuts short, its own text (none when that text is not
    // UTF-8, as for any other string); nullopt for every other object.
    std::optional<objc::Ref<objc::Object>> uncutString(std::optional<std::size_t> object) const {
        if (!active() || !object) return std::nullopt;
        auto text = detail::binaryAsciiStringWithNul(bytes_, *object);
        if (!text) return std::nullopt;
        return objc::Ref<objc::Object>(stringOf(text->data(), text->size()));
    }

  private:
    std::string_view bytes_;  // empty when no string needs it
};

// One container being turned into an object: its children so far, and where it stands.
class ContainerFrame {
  public:
    ContainerFrame(plist_t node, std::optional<std::size_t> object, const BinaryObjects& binary)
        : node_(node), isDictionary_(::plist_get_node_type(node) == PLIST_DICT) {
        // Iterators, not indexes: libplist 2.2 finds an array's n-th item by walking its list.
        void* iter = nullptr;
        if (isDictionary_) {
            ::plist_dict_new_iter(node, &iter);
        } else {
            ::plist_array_new_iter(node, &iter);
        }
        iter_.reset(iter);
        if (isDictionary_) {
            entries_.reserve(::plist_dict_get_size(node));
        } else {
            items_.reserve(::plist_array_get_size(node));
        }
        if (object && binary.active()) {
            references_ = binary.references(*object);
            const std::size_t children = isDictionary_
                                             ? std::size_t{::plist_dict_get_size(node)} * 2
                                             : std::size_t{::plist_array_get_size(node)};
            mapped_ = references_.size() == children;
        }
    }

    // False when the container cannot be walked (libplist made no iterator).
    bool usable() const { return iter_ != nullptr; }
    // False when libplist's tree and the document's objects part ways here.
    bool mapped() const { return mapped_; }

    // The next child, with its key in a dictionary and its object in a binary document;
    // `child` is null at the end. False when the child's key is not a string of ours.
    bool next(plist_t& child, objc::Ref<NSString>& key, std::optional<std::size_t>& object) {
        child = nullptr;
        object.reset();
        if (isDictionary_) {
            ::plist_dict_next_item(node_, iter_.get(), nullptr, &child);
            if (!child) return true;
            key = keyOf(child);
            if (!key) return false;
        } else {
            ::plist_array_next_item(node_, iter_.get(), &child);
            if (!child) return true;
        }
        const std::size_t valuesFrom = isDictionary_ ? references_.size() / 2 : 0;
        if (mapped_ && valuesFrom + taken_ < references_.size())
            object = references_[valuesFrom + taken_];
        ++taken_;
        return true;
    }

    void add(objc::Ref<NSString> key, objc::Ref<objc::Object> value) {
        if (isDictionary_) {
            entries_.emplace_back(std::move(key), std::move(value));
        } else {
            items_.push_back(std::move(value));
        }
    }

    objc::Ref<objc::Object> finish() {
        if (isDictionary_) return NSDictionary::dictionaryWithEntries(std::move(entries_));
        return NSArray::arrayWithObjects(std::move(items_));
    }

    objc::Ref<NSString> pendingKey;  // the key of the child container being built

  private:
    plist_t node_;
    bool isDictionary_;
    std::unique_ptr<void, void (*)(void*)> iter_{nullptr, std::free};
    std::vector<std::size_t> references_;
    bool mapped_ = false;
    std::size_t taken_ = 0;
    std::vector<objc::Ref<objc::Object>> items_;
    std::vector<NSDictionary::Entry> entries_;
};

// The object tree of a libplist tree, built with an explicit stack; none when any part of it
// cannot be represented.
objc::Ref<objc::Object> treeObject(plist_t root, const BinaryObjects& binary, bool& exact) {
    if (!root) return nullptr;
    std::optional<std::size_t> rootObject;
    if (binary.active()) rootObject = binary.top();
    auto scalar = [&](plist_t node, std::optional<std::size_t> object) {
        if (auto uncut = binary.uncutString(object)) return *uncut;
        return scalarObject(node, exact);
    };
    if (!isContainer(root)) return scalar(root, rootObject);
    std::vector<ContainerFrame> path;
    path.emplace_back(root, rootObject, binary);
    for (;;) {
        ContainerFrame& frame = path.back();
        if (!frame.usable()) return nullptr;
        // A string libplist cut short that cannot be found in the bytes stays cut: say so.
        if (binary.active() && !frame.mapped()) exact = false;
        plist_t child = nullptr;
        objc::Ref<NSString> key;
        std::optional<std::size_t> object;
        if (!frame.next(child, key, object)) return nullptr;
        if (!child) {
            objc::Ref<objc::Object> built = frame.finish();
            path.pop_back();
            if (path.empty()) return built;
            path.back().add(std::move(path.back().pendingKey), std::move(built));
        } else if (isContainer(child)) {
            if (path.size() >= kMaxPropertyListDepth) return nullptr;
            frame.pendingKey = std::move(key);
            path.emplace_back(child, object, binary);  // `frame` is not used past this point
        } else {
            auto value = scalar(child, object);
            if (!value) return nullptr;
            frame.add(std::move(key), std::move(value));
        }
    }
}

// A document libplist reads as it is: binary, or XML in UTF-8 without a byte-order mark.
PropertyListContent parseDocument(std::string_view bytes, bool binary) {
    if (bytes.empty()) return {};
    auto length = static_cast<std::uint32_t>(bytes.size());
    auto checked = binary ? detail::checkBinaryPropertyList(
                                bytes, {kMaxPropertyListDepth, kMaxPropertyListExpandedValues})
                          : detail::checkXmlPropertyList(bytes, kMaxPropertyListDepth);
    if (!checked) {
        // Whether only this layer's limits refused it: the same linear checks without them.
        constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1) / 2;  // no overflow past it
        const bool sound =
            binary ? detail::checkBinaryPropertyList(bytes, {kNoLimit, kNoLimit}).has_value()
                   : detail::checkXmlPropertyList(bytes, kNoLimit).has_value();
        return {nullptr, true, sound};
    }
    plist_t root = nullptr;
    if (binary) {
        ::plist_from_bin(bytes.data(), length, &root);
    } else {
        ::plist_from_xml(bytes.data(), length, &root);
    }
    detail::PlistNode owned(root);
    bool exact = checked->everyValueExact;
    const BinaryObjects strings(binary && checked->asciiStringsWithNul ? bytes
                                                                       : std::string_view());
    auto value = treeObject(root, strings, exact);
    const bool keptExactly = value && exact;
    return {std::move(value), keptExactly};
}

PropertyListContent parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxPropertyListBytes) return {};
    const bool binary =
        ::plist_is_binary(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0;
    if (binary) return parseDocument(bytes, true);
    const detail::XmlEncoding encoding = detail::xmlEncoding(bytes);
    if (encoding == detail::XmlEncoding::Utf8) return parseDocument(bytes, false);
    // XML in another encoding the platform's reader takes is read as the same text in UTF-8
    // (its declaration may still name UTF-16: libplist reads past it). Bytes that are no text
    // in the encoding they show may still be another reader's: no writer replaces them.
    std::optional<std::string> utf8 = detail::xmlAsUtf8(bytes, encoding);
    if (!utf8) return {nullptr, true, true};
    return parseDocument(*utf8, false);
}

}  // namespace

PropertyListContent propertyListContentFromBytes(std::string_view bytes) {
    try {
        return parse(bytes);
    } catch (const std::exception&) {
        return {};  // out of memory while building the tree: no partial result
    }
}

PropertyListFile readPropertyListFile(const std::string& hostFile) {
    FileBytes file = readCapped(hostFile);
    if (file.status != PropertyListFileStatus::Read) return {file.status, {}};
    PropertyListContent content = propertyListContentFromBytes(file.bytes);
    if (!content.value)
        return {content.refusedByLimits ? PropertyListFileStatus::BeyondLimits
                                        : PropertyListFileStatus::NotAPropertyList,
                {}};
    return {PropertyListFileStatus::Read, std::move(content)};
}

}  // namespace foundation
