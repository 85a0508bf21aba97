/*
 * Turns a property-list file into a tree of Foundation values, and such a tree into text or JSON.
 * Reading first asks the file system about the file, then hands it to the property-list layer and
 * translates the layer's status into an error a user can act on. Both output forms test a value
 * against one Foundation class after another and call themselves for the entries of dictionaries
 * and arrays. They differ on values without a natural form: the text falls back to the object's
 * description, while JSON gives up the whole conversion.
 */
#include "tools/commands/property_list_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// Escapes only the quote and the backslash, so a line break in the text is printed as it is. Going
// byte by byte is enough for UTF-8, since no byte of a multi-byte character equals either of the
// two.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Integers over the whole signed and unsigned 64-bit range, and reals to 17 digits, as the
// number describes itself.
std::string numberText(const NSNumber& number) {
    // Booleans are NSNumbers too, so their kind is tested first to print the words instead of the
    // number's own description.
    if (number.kind() == NSNumber::Kind::Boolean) return number.boolValue() ? "true" : "false";
    return number.description();
}

// Seconds since 2001-01-01, as the device counts them, in UTC.
std::string dateText(const NSDate& date) {
    constexpr double kReferenceDate = 978307200;  // 2001-01-01 00:00:00 UTC in Unix time
    // Rounds down to a whole second, also before 1970: -0.5 becomes -1, where the cast alone would
    // cut it to 0. An interval of 0 gives 978307200, printed as 2001-01-01 00:00:00 +0000.
    const double unix = std::floor(date.timeIntervalSinceReferenceDate() + kReferenceDate);
    std::time_t seconds = static_cast<std::time_t>(unix);
    std::tm parts{};
    if (!::gmtime_r(&seconds, &parts)) return "(a date out of range)";
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// Shows the full length but at most the first 32 bytes: the three bytes 01 02 ff give {length = 3,
// bytes = 0x0102ff}, and 40 bytes give 64 hex digits followed by "...".
std::string dataText(const NSData& data) {
    std::string text = "{length = " + std::to_string(data.length()) + ", bytes = 0x";
    char hex[3];
    for (std::size_t i = 0; i < data.length() && i < 32; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", data.bytes()[i]);
        text += hex;
    }
    return text + (data.length() > 32 ? "...}" : "}");
}

}  // namespace

sim::Result<objc::Ref<objc::Object>> readPropertyListFile(const fs::path& file,
                                                          const std::string& shown,
                                                          ReadFor purpose) {
    std::error_code error;
    // Follows symbolic links, so a link to a regular file is accepted. The error_code overloads
    // keep a failed query from throwing.
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) return sim::failure(shown + " does not exist");
    if (!fs::is_regular_file(status)) return sim::failure(shown + " is not a regular file");
    const std::uintmax_t size = fs::file_size(file, error);
    // A size that cannot be had is no error here, as the read below reports on the file itself. A
    // file of exactly the limit passes.
    if (!error && size > foundation::kMaxPropertyListBytes)
        return sim::failure(shown + " holds " + std::to_string(size) +
                            " bytes, more than the 1 MiB the property-list layer reads");
    foundation::PropertyListFile read = foundation::readPropertyListFile(file);
    // The file can vanish or change after the checks above, so the read's own status decides, and
    // Missing is answered again here.
    switch (read.status) {
        case foundation::PropertyListFileStatus::Read:
            break;
        case foundation::PropertyListFileStatus::Missing:
            return sim::failure(shown + " does not exist");
        case foundation::PropertyListFileStatus::Unreadable:
            return sim::failure("cannot read " + shown + " (permission, or an I/O error)");
        case foundation::PropertyListFileStatus::BeyondLimits:
            return sim::failure(shown +
                                " is a property list the property-list layer refuses for its own "
                                "limits or encodings (it reads XML in UTF-8 or UTF-16, nested "
                                "at most " +
                                std::to_string(foundation::kMaxPropertyListDepth) +
                                " deep, within its count of values); it is left as it is");
        case foundation::PropertyListFileStatus::NotAPropertyList:
            return sim::failure(shown +
                                " is not a property list the property-list layer reads (a whole "
                                "XML or binary property list, text in UTF-8, nested at most " +
                                std::to_string(foundation::kMaxPropertyListDepth) + " deep)");
    }
    // Only a rewrite needs exact values: showing a file loses nothing on disk, but writing an
    // approximated value back would replace the original.
    if (purpose == ReadFor::Rewriting && !read.content.everyValueExact)
        return sim::failure(shown +
                            " holds a value that writing it back would change (a lone UTF-16 "
                            "surrogate, an integer past 64 bits, or a date's fraction of a "
                            "second in XML); it is left as it is");
    return std::move(read.content.value);
}

// The indent is the column of the closing bracket, and entries stand two columns further in. The
// opening bracket gets no indent, because it follows "key => " on a line already begun. An empty
// dictionary prints as "{" and "}" on two lines.
std::string printedValue(const objc::Object* value, int indent) {
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    const std::string outer(static_cast<std::size_t>(indent), ' ');
    auto* object = const_cast<objc::Object*>(value);
    if (auto* dictionary = objc::cast<NSDictionary>(object)) {
        std::string text = "{\n";
        for (const auto& [key, entry] : dictionary->entries())
            text += inner + printedValue(key.get(), indent + 2) + " => " +
                    printedValue(entry.get(), indent + 2) + "\n";
        return text + outer + "}";
    }
    if (auto* array = objc::cast<NSArray>(object)) {
        std::string text = "[\n";
        // Array entries are numbered from 0, in place of the keys a dictionary has.
        std::size_t index = 0;
        for (const auto& entry : array->objects())
            text += inner + std::to_string(index++) + " => " +
                    printedValue(entry.get(), indent + 2) + "\n";
        return text + outer + "]";
    }
    if (auto* text = objc::cast<NSString>(object)) return quoted(text->utf8());
    if (auto* number = objc::cast<NSNumber>(object)) return numberText(*number);
    if (auto* data = objc::cast<NSData>(object)) return dataText(*data);
    if (auto* date = objc::cast<NSDate>(object)) return dateText(*date);
    return value ? objc::describe(value) : "(none)";
}

// The first entry that cannot be converted ends the whole conversion with its error, at whatever
// depth it lies, so a caller gets no partial JSON.
sim::Result<Json> jsonValue(const objc::Object* value) {
    auto* object = const_cast<objc::Object*>(value);
    if (auto* dictionary = objc::cast<NSDictionary>(object)) {
        Json json = Json::object();
        for (const auto& [key, entry] : dictionary->entries()) {
            sim::Result<Json> converted = jsonValue(entry.get());
            if (!converted) return std::move(converted).error();
            auto* name = objc::cast<NSString>(key.get());
            // JSON names must be strings, so a key of another class is written as its description.
            // If two keys come to the same text, the later entry replaces the earlier one.
            json[name ? name->utf8() : objc::describe(key.get())] = std::move(*converted);
        }
        return json;
    }
    if (auto* array = objc::cast<NSArray>(object)) {
        Json json = Json::array();
        for (const auto& entry : array->objects()) {
            sim::Result<Json> converted = jsonValue(entry.get());
            if (!converted) return std::move(converted).error();
            json.push_back(std::move(*converted));
        }
        return json;
    }
    if (auto* text = objc::cast<NSString>(object)) return Json(text->utf8());
    if (auto* number = objc::cast<NSNumber>(object)) {
        switch (number->kind()) {
            case NSNumber::Kind::Boolean:
                return Json(number->boolValue());
            case NSNumber::Kind::Integer:
                // Values above 9223372036854775807 fit only the unsigned type, so they must be
                // picked out before the signed read below.
                if (number->isUnsignedBeyondSigned()) return Json(number->unsignedLongLongValue());
                return Json(number->integerValue());
            case NSNumber::Kind::Real:
                // JSON has no literal for NaN or the infinities, and the JSON library would write
                // null for them, silently losing the value.
                if (!std::isfinite(number->doubleValue()))
                    return sim::failure("JSON has no " + numberText(*number));
                return Json(number->doubleValue());
        }
    }
    // Data and dates are refused with their printed form in the message, so that the user can find
    // the value in the file.
    if (objc::cast<NSData>(object))
        return sim::failure("JSON has no data value (" + printedValue(value) + ")");
    if (objc::cast<NSDate>(object))
        return sim::failure("JSON has no date value (" + printedValue(value) + ")");
    return sim::failure("JSON cannot hold " +
                        (value ? objc::describe(value) : std::string("none")));
}

}  // namespace tools
