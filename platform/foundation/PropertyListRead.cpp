// Reading property lists through libplist.
//
// libplist 2.2 recurses without a depth limit: while parsing a binary document and while
// freeing any document. A 1 MiB file can nest about 150,000 levels (seven bytes a level in
// either form), which needs about 17 MiB of stack; the parse and the free therefore run on a
// thread of their own with kParseStackBytes, so one bad file cannot overflow an app's thread.
// Binary documents are also measured first without recursion (BinaryPlistDepth.h), because
// libplist takes quadratic time over deep ones.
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

#include "platform/foundation/BinaryPlistDepth.h"
#include "platform/foundation/LargeStackThread.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PlistNode.h"
#include "platform/foundation/PropertyList.h"
#include "support/file_descriptor.h"
#include "support/utf8.h"

namespace foundation {

namespace {

constexpr std::size_t kParseStackBytes = std::size_t{64} << 20;  // ~4x the deepest 1 MiB file

// The whole file, or nullopt when it is not a readable regular file within the size cap.
std::optional<std::string> readCapped(const std::filesystem::path& file) {
    // O_NONBLOCK: a FIFO planted at the path must not hang the reader; it is refused below.
    support::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::uint64_t>(info.st_size) > kMaxPropertyListBytes) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');  // +1 notices growth
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > kMaxPropertyListBytes) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

objc::Ref<NSString> stringOf(const char* text, std::uint64_t length) {
    if (!text) return nullptr;
    std::string_view view(text, static_cast<std::size_t>(length));
    if (!support::isValidUtf8(view)) return nullptr;
    return NSString::string(view);
}

// The object tree of a libplist node; none when any part of it cannot be represented.
objc::Ref<objc::Object> toObject(plist_t node, std::size_t depth) {
    if (!node || depth > kMaxPropertyListDepth) return nullptr;
    switch (::plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            ::plist_get_bool_val(node, &value);
            return NSNumber::numberWithBool(value != 0);
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            ::plist_get_uint_val(node, &value);
            // libplist keeps signed integers in the same 64 bits; negative ones come back here.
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
            std::int32_t seconds = 0, micros = 0;
            ::plist_get_date_val(node, &seconds, &micros);
            // libplist hands over a binary date far out of range as parts whose sum leaves the
            // 32-bit seconds it keeps; such a date could never be written back, so a file
            // holding one is refused whole rather than read into a value the panel cannot store.
            const double value = seconds + micros / 1e6;
            if (!(std::floor(value) >= INT32_MIN && std::floor(value) <= INT32_MAX)) return nullptr;
            return objc::make<NSDate>(value);
        }
        case PLIST_ARRAY: {
            auto list = NSArray::array();
            std::uint32_t count = ::plist_array_get_size(node);
            for (std::uint32_t i = 0; i < count; ++i) {
                auto item = toObject(::plist_array_get_item(node, i), depth + 1);
                if (!item) return nullptr;
                list->addObject(item);
            }
            return list;
        }
        case PLIST_DICT: {
            std::vector<NSDictionary::Entry> entries;
            plist_dict_iter iter = nullptr;
            ::plist_dict_new_iter(node, &iter);
            if (!iter) return nullptr;
            std::unique_ptr<void, void (*)(void*)> ownIter(iter, std::free);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                ::plist_dict_next_item(node, iter, &key, &value);
                if (!value) {
                    std::free(key);
                    break;
                }
                std::unique_ptr<char, void (*)(void*)> ownKey(key, std::free);
                auto name = key ? stringOf(key, std::strlen(key)) : nullptr;
                auto item = toObject(value, depth + 1);
                if (!name || !item) return nullptr;
                entries.emplace_back(std::move(name), std::move(item));
            }
            return NSDictionary::dictionaryWithEntries(entries);
        }
        default:
            return nullptr;  // keys as values, UIDs and nulls are not values of ours
    }
}

objc::Ref<objc::Object> parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxPropertyListBytes) return nullptr;
    auto length = static_cast<std::uint32_t>(bytes.size());
    bool binary = ::plist_is_binary(bytes.data(), length) != 0;
    if (binary && !detail::binaryPlistNestsWithin(bytes, kMaxPropertyListDepth)) return nullptr;
    plist_t root = nullptr;
    if (binary) {
        ::plist_from_bin(bytes.data(), length, &root);
    } else {
        ::plist_from_xml(bytes.data(), length, &root);
    }
    detail::PlistNode owned(root);  // freed here, on the parsing thread
    return root ? toObject(root, 1) : nullptr;
}

}  // namespace

objc::Ref<objc::Object> propertyListFromBytes(std::string_view bytes) {
    objc::Ref<objc::Object> result;
    bool ran = detail::runWithStack(kParseStackBytes, [&] {
        try {
            result = parse(bytes);
        } catch (const std::exception&) {
            result = nullptr;  // out of memory while building the tree: no partial result
        }
    });
    return ran ? result : nullptr;
}

objc::Ref<objc::Object> propertyListFromFile(const std::filesystem::path& hostFile) {
    auto bytes = readCapped(hostFile);
    return bytes ? propertyListFromBytes(*bytes) : nullptr;
}

}  // namespace foundation
