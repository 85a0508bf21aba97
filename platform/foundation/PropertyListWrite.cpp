// Writing property lists through libplist.
//
// Files are written as XML: the device's own writeToFile:atomically: writes XML, a person can
// read and mend the settings file with any text editor, and the few hundred bytes it costs
// over binary do not matter for a file of a handful of switches.
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PlistNode.h"
#include "platform/foundation/PropertyList.h"

namespace foundation {

namespace {

detail::PlistNode numberNode(const NSNumber& number) {
    switch (number.kind()) {
        case NSNumber::Kind::Boolean:
            return detail::PlistNode(::plist_new_bool(number.boolValue() ? 1 : 0));
        case NSNumber::Kind::Integer:
            // libplist keeps signed integers in 64 unsigned bits and writes negative ones as such.
            return detail::PlistNode(
                ::plist_new_uint(static_cast<std::uint64_t>(number.integerValue())));
        case NSNumber::Kind::Real:
            return detail::PlistNode(::plist_new_real(number.doubleValue()));
    }
    return nullptr;
}

detail::PlistNode dateNode(const NSDate& date) {
    double seconds = std::floor(date.timeIntervalSinceReferenceDate());
    double micros = std::round((date.timeIntervalSinceReferenceDate() - seconds) * 1e6);
    if (seconds < INT32_MIN || seconds > INT32_MAX) return nullptr;  // beyond what libplist keeps
    return detail::PlistNode(
        ::plist_new_date(static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(micros)));
}

// The libplist tree of an object; none when it holds anything a property list cannot.
detail::PlistNode toNode(const objc::Object* value, std::size_t depth) {
    auto* object = const_cast<objc::Object*>(value);
    if (!object || depth > kMaxPropertyListDepth)
        return nullptr;  // also stops a self-containing tree
    if (auto* text = objc::cast<NSString>(object))
        return detail::PlistNode(::plist_new_string(text->UTF8String()));
    if (auto* number = objc::cast<NSNumber>(object)) return numberNode(*number);
    if (auto* data = objc::cast<NSData>(object)) {
        return detail::PlistNode(
            ::plist_new_data(reinterpret_cast<const char*>(data->bytes().data()), data->length()));
    }
    if (auto* date = objc::cast<NSDate>(object)) return dateNode(*date);
    if (auto* list = objc::cast<NSArray>(object)) {
        detail::PlistNode array(::plist_new_array());
        if (!array) return nullptr;
        for (const auto& item : list->objects()) {
            auto node = toNode(item.get(), depth + 1);
            if (!node) return nullptr;
            ::plist_array_append_item(array.get(), node.release());  // the array owns it now
        }
        return array;
    }
    if (auto* dict = objc::cast<NSDictionary>(object)) {
        detail::PlistNode node(::plist_new_dict());
        if (!node) return nullptr;
        for (const auto& [key, item] : dict->entries()) {
            auto* name = objc::cast<NSString>(key.get());
            auto child = toNode(item.get(), depth + 1);
            if (!name || !child) return nullptr;
            ::plist_dict_set_item(node.get(), name->UTF8String(), child.release());
        }
        return node;
    }
    return nullptr;
}

}  // namespace

std::string xmlPropertyList(const objc::Object* value) {
    auto root = toNode(value, 1);
    if (!root) return {};
    char* xml = nullptr;
    std::uint32_t length = 0;
    ::plist_to_xml(root.get(), &xml, &length);
    if (!xml) return {};
    std::unique_ptr<char, void (*)(char*)> owned(xml, ::plist_to_xml_free);
    return std::string(xml, length);
}

std::string binaryPropertyList(const objc::Object* value) {
    auto root = toNode(value, 1);
    if (!root) return {};
    char* binary = nullptr;
    std::uint32_t length = 0;
    ::plist_to_bin(root.get(), &binary, &length);
    if (!binary) return {};
    std::unique_ptr<char, void (*)(char*)> owned(binary, ::plist_to_bin_free);
    return std::string(binary, length);
}

}  // namespace foundation
