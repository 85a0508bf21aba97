// Writing property lists, in a writer of our own: libplist 2.2's interface cannot carry an
// unsigned integer past INT64_MAX, a date outside 1933-2069 or with its exact fraction, nor a
// string holding U+0000, and a value the panel did not change must be written back exactly.
//
// XML is the form written (as the device's writeToFile:atomically: does, and a person can read
// and mend it in any editor) unless some value needs the binary form to be kept exactly.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListCheck.h"
#include "support/utf8.h"

namespace foundation {

namespace {

enum class Form { Xml, Binary };

// The characters of valid UTF-8 text, or nullopt when it is not valid UTF-8.
std::optional<std::u32string> charactersOf(std::string_view text) {
    std::u32string characters;
    characters.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        support::DecodedCharacter decoded = support::decodeUtf8(text, at);
        if (!decoded.valid) return std::nullopt;
        characters += decoded.character;
        at += decoded.length;
    }
    return characters;
}

bool xmlCarries(char32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// The form that keeps every value of the tree exactly; nullopt when the tree holds something
// a property list cannot.
class FormChooser {
  public:
    std::optional<Form> choose(const objc::Object* value) {
        if (!visit(value, 1)) return std::nullopt;
        return form_;
    }

  private:
    bool visitString(const NSString& text) {
        auto characters = charactersOf(text.utf8());
        if (!characters) return false;
        for (char32_t c : *characters) {
            if (!xmlCarries(c)) form_ = Form::Binary;
        }
        return true;
    }

    bool visit(const objc::Object* value, std::size_t depth) {
        auto* object = const_cast<objc::Object*>(value);
        if (!object || depth > kMaxPropertyListDepth) return false;  // also a self-containing tree
        if (auto* text = objc::cast<NSString>(object)) return visitString(*text);
        if (objc::cast<NSNumber>(object) || objc::cast<NSData>(object)) return true;
        if (auto* date = objc::cast<NSDate>(object)) {
            double seconds = date->timeIntervalSinceReferenceDate();
            if (!(seconds >= detail::kFirstDate && seconds < detail::kPastLastDate) ||
                seconds != std::floor(seconds)) {
                form_ = Form::Binary;  // XML dates are whole seconds of the years 1 to 9999
            }
            return true;
        }
        if (auto* list = objc::cast<NSArray>(object)) {
            for (const auto& item : list->objects()) {
                if (!visit(item.get(), depth + 1)) return false;
            }
            return true;
        }
        if (auto* dict = objc::cast<NSDictionary>(object)) {
            for (const auto& [key, item] : dict->entries()) {
                auto* name = objc::cast<NSString>(key.get());
                if (!name || !visitString(*name) || !visit(item.get(), depth + 1)) return false;
            }
            return true;
        }
        return false;
    }

    Form form_ = Form::Xml;
};

// --- XML --------------------------------------------------------------------------------------

void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;  // a raw one would read back as a line feed
            default:
                out += c;
        }
    }
}

// "YYYY-MM-DDTHH:MM:SSZ" of whole seconds since 2001, in the proleptic Gregorian calendar.
std::string xmlDate(double secondsSince2001) {
    constexpr std::int64_t kDaysFrom1970To2001 = 11323;
    const auto seconds = static_cast<std::int64_t>(secondsSince2001);
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) rest += 86400, --days;
    // Days since 1970 to a civil date (H. Hinnant's days_from_civil, inverted).
    const std::int64_t z = days + kDaysFrom1970To2001 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

std::string xmlReal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (left > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
        if (left > 2) group |= bytes[i + 2];
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        out += left > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

// The tree has been checked by FormChooser: every object is a value of ours, within the depth.
void appendXml(std::string& out, const objc::Object* value, std::size_t indent) {
    auto* object = const_cast<objc::Object*>(value);
    const std::string tabs(indent, '\t');
    out += tabs;
    if (auto* text = objc::cast<NSString>(object)) {
        out += "<string>";
        appendEscaped(out, text->utf8());
        out += "</string>\n";
    } else if (auto* number = objc::cast<NSNumber>(object)) {
        switch (number->kind()) {
            case NSNumber::Kind::Boolean:
                out += number->boolValue() ? "<true/>\n" : "<false/>\n";
                break;
            case NSNumber::Kind::Integer:
                out += "<integer>" + number->description() + "</integer>\n";
                break;
            case NSNumber::Kind::Real:
                out += "<real>" + xmlReal(number->doubleValue()) + "</real>\n";
                break;
        }
    } else if (auto* data = objc::cast<NSData>(object)) {
        out += "<data>" + base64(data->bytes()) + "</data>\n";
    } else if (auto* date = objc::cast<NSDate>(object)) {
        out += "<date>" + xmlDate(date->timeIntervalSinceReferenceDate()) + "</date>\n";
    } else if (auto* list = objc::cast<NSArray>(object)) {
        out += "<array>\n";
        for (const auto& item : list->objects()) appendXml(out, item.get(), indent + 1);
        out += tabs + "</array>\n";
    } else if (auto* dict = objc::cast<NSDictionary>(object)) {
        out += "<dict>\n";
        for (const auto& [key, item] : dict->entries()) {
            out += tabs + "\t<key>";
            appendEscaped(out, objc::cast<NSString>(key.get())->utf8());
            out += "</key>\n";
            appendXml(out, item.get(), indent + 1);
        }
        out += tabs + "</dict>\n";
    }
}

std::string xmlDocument(const objc::Object* value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    appendXml(out, value, 0);
    return out + "</plist>\n";
}

// --- Binary -----------------------------------------------------------------------------------

void appendBigEndian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t b = width; b-- > 0;) out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

std::size_t widthFor(std::uint64_t largest) {
    if (largest <= 0xFF) return 1;
    if (largest <= 0xFFFF) return 2;
    if (largest <= 0xFFFFFFFF) return 4;
    return 8;
}

// A marker whose low nibble holds a count, or 0xF and the count as an integer object after it.
void appendMarker(std::string& out, unsigned kind, std::uint64_t count) {
    if (count < 15) {
        out += static_cast<char>((kind << 4) | count);
        return;
    }
    out += static_cast<char>((kind << 4) | 0xF);
    const std::size_t width = widthFor(count);
    out += static_cast<char>(0x10 | std::countr_zero(width));
    appendBigEndian(out, count, width);
}

void appendInteger(std::string& out, const NSNumber& number) {
    if (number.isUnsignedBeyondSigned()) {  // 16 bytes, the high half zero, as the device writes
        out += '\x14';
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, number.unsignedLongLongValue(), 8);
        return;
    }
    const std::int64_t value = number.integerValue();
    // One, two and four bytes are unsigned; eight are signed.
    const std::size_t width = value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value));
    out += static_cast<char>(0x10 | std::countr_zero(width));
    appendBigEndian(out, static_cast<std::uint64_t>(value), width);
}

void appendString(std::string& out, std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        appendMarker(out, 0x5, text.size());
        out += text;
        return;
    }
    const std::u16string units = support::utf16Of(text);  // valid UTF-8: FormChooser checked
    appendMarker(out, 0x6, units.size());
    for (char16_t unit : units) appendBigEndian(out, unit, 2);
}

class BinaryWriter {
  public:
    // The document, or "" when it would hold more values than a reader takes: the writer
    // shares no object, so each key and value counts as the reader counts it.
    std::string document(const objc::Object* value) {
        add(value);
        if (objects_.size() > kMaxPropertyListExpandedValues) return {};
        const std::size_t refSize = widthFor(objects_.size());
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const Encoded& object : objects_) {
            offsets.push_back(out.size());
            out += object.bytes;
            for (std::size_t ref : object.refs) appendBigEndian(out, ref, refSize);
        }
        const std::uint64_t table = out.size();
        const std::size_t offsetSize = widthFor(table);
        for (std::uint64_t offset : offsets) appendBigEndian(out, offset, offsetSize);
        out += std::string(6, '\0');  // unused, then the sort version
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize);
        appendBigEndian(out, objects_.size(), 8);
        appendBigEndian(out, 0, 8);  // the top object
        appendBigEndian(out, table, 8);
        return out;
    }

  private:
    struct Encoded {
        std::string bytes;              // the marker and the object's own bytes
        std::vector<std::size_t> refs;  // then these, once the reference width is known
    };

    // The tree has been checked by FormChooser. Answers the object's index.
    std::size_t add(const objc::Object* value) {
        auto* object = const_cast<objc::Object*>(value);
        const std::size_t index = objects_.size();
        objects_.emplace_back();
        std::string bytes;
        std::vector<std::size_t> refs;
        if (auto* text = objc::cast<NSString>(object)) {
            appendString(bytes, text->utf8());
        } else if (auto* number = objc::cast<NSNumber>(object)) {
            switch (number->kind()) {
                case NSNumber::Kind::Boolean:
                    bytes += number->boolValue() ? '\x09' : '\x08';
                    break;
                case NSNumber::Kind::Integer:
                    appendInteger(bytes, *number);
                    break;
                case NSNumber::Kind::Real:
                    bytes += '\x23';
                    appendBigEndian(bytes, std::bit_cast<std::uint64_t>(number->doubleValue()), 8);
                    break;
            }
        } else if (auto* data = objc::cast<NSData>(object)) {
            appendMarker(bytes, 0x4, data->length());
            bytes.append(reinterpret_cast<const char*>(data->bytes().data()), data->length());
        } else if (auto* date = objc::cast<NSDate>(object)) {
            bytes += '\x33';
            appendBigEndian(
                bytes, std::bit_cast<std::uint64_t>(date->timeIntervalSinceReferenceDate()), 8);
        } else if (auto* list = objc::cast<NSArray>(object)) {
            appendMarker(bytes, 0xA, list->objects().size());
            for (const auto& item : list->objects()) refs.push_back(add(item.get()));
        } else if (auto* dict = objc::cast<NSDictionary>(object)) {
            appendMarker(bytes, 0xD, dict->entries().size());
            for (const auto& entry : dict->entries()) refs.push_back(add(entry.first.get()));
            for (const auto& entry : dict->entries()) refs.push_back(add(entry.second.get()));
        }
        objects_[index] = Encoded{std::move(bytes), std::move(refs)};
        return index;
    }

    std::vector<Encoded> objects_;
};

}  // namespace

std::string serializedPropertyList(const objc::Object* value) {
    auto form = FormChooser().choose(value);
    if (!form) return {};
    if (*form == Form::Xml) {
        std::string xml = xmlDocument(value);
        if (xml.size() <= kMaxPropertyListBytes) return xml;
        // A value shared by many references, as a binary document may hold, is written out at
        // every reference: XML can grow past what a reader takes, where binary stays smaller.
    }
    std::string binary = BinaryWriter().document(value);
    if (binary.size() > kMaxPropertyListBytes) return {};  // no reader would take it back
    return binary;
}

std::string xmlPropertyList(const objc::Object* value) {
    auto form = FormChooser().choose(value);
    if (form != Form::Xml) return {};  // XML would change some value
    return xmlDocument(value);
}

std::string binaryPropertyList(const objc::Object* value) {
    if (!FormChooser().choose(value)) return {};
    return BinaryWriter().document(value);
}

}  // namespace foundation
