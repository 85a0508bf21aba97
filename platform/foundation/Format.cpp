/*
 * Formats printf-style text from a list of arguments that carry their own kind. One scan copies
 * plain text, parses each conversion and pairs it with the next argument, which is then brought to
 * the type the letter needs and handed to snprintf. The argument's kind decides which value is
 * read, so a number under "%s" gives empty text and text under "%d" gives 0.
 */
#include "platform/foundation/Format.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace foundation {

// Each constructor records the kind beside the value. Narrow integers are widened here and cut
// back only when a conversion asks for it.
FormatArg::FormatArg(const objc::Object* value) : kind(Kind::Object), object(value) {}
FormatArg::FormatArg(int value) : kind(Kind::Signed), integer(value) {}
FormatArg::FormatArg(unsigned value) : kind(Kind::Unsigned), unsignedInteger(value) {}
FormatArg::FormatArg(long value) : kind(Kind::Signed), integer(value) {}
FormatArg::FormatArg(unsigned long value) : kind(Kind::Unsigned), unsignedInteger(value) {}
FormatArg::FormatArg(long long value) : kind(Kind::Signed), integer(value) {}
FormatArg::FormatArg(unsigned long long value) : kind(Kind::Unsigned), unsignedInteger(value) {}
FormatArg::FormatArg(double value) : kind(Kind::Real), real(value) {}
FormatArg::FormatArg(const char* value) : kind(Kind::Text), text(value) {}
// Borrows the characters: the string must outlive the argument, and a NUL inside it ends the text.
FormatArg::FormatArg(const std::string& value) : kind(Kind::Text), text(value.c_str()) {}

namespace {

// One conversion of the format, as written: "%", flags, width, precision, length, conversion.
struct Conversion {
    std::string flagsWidthPrecision;  // the part snprintf is given back unchanged
    std::string length;               // hh, h, l, ll, q, z, t, j or L, as written
    char letter = 0;                  // 0 when the format ends inside the conversion
};

// Expects `at` just past the "%" and leaves it past the letter. The parts are taken greedily in
// fixed order: "%-8.3lld" yields "-8.3", "ll" and 'd'. A "*" is not accepted as a width, so it
// ends up as the letter.
Conversion parseConversion(std::string_view format, std::size_t& at) {
    Conversion c;
    auto take = [&](auto accepts, std::string& into) {
        while (at < format.size() && accepts(format[at])) into += format[at++];
    };
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    take(
        [](char ch) {
            return ch == '-' || ch == '+' || ch == ' ' || ch == '#' || ch == '0' || ch == '\'';
        },
        c.flagsWidthPrecision);
    take(isDigit, c.flagsWidthPrecision);
    if (at < format.size() && format[at] == '.') {
        c.flagsWidthPrecision += format[at++];
        take(isDigit, c.flagsWidthPrecision);
    }
    take(
        [](char ch) {
            return ch == 'h' || ch == 'l' || ch == 'q' || ch == 'z' || ch == 't' || ch == 'j' ||
                   ch == 'L';
        },
        c.length);
    if (at < format.size()) c.letter = format[at++];
    return c;
}

// Tries a stack buffer first and formats again on the heap only when the result is too long.
template <class... Values>
std::string printfOne(const std::string& directive, Values... values) {
    char small[128];
    int needed = std::snprintf(small, sizeof small, directive.c_str(), values...);
    if (needed < 0) return {};
    // Strictly less, because the terminator needs a place: 127 characters fit, 128 do not.
    // Building from the length keeps a NUL printed by "%c".
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    // One extra byte for snprintf's terminator, dropped again by the resize.
    std::string large(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(large.data(), large.size(), directive.c_str(), values...);
    large.resize(static_cast<std::size_t>(needed));
    return large;
}

long long asSigned(const FormatArg& arg) {
    switch (arg.kind) {
        case FormatArg::Kind::Signed:
            return arg.integer;
        case FormatArg::Kind::Unsigned:
            // Values past the signed range wrap: the largest unsigned 64-bit value becomes -1.
            return static_cast<long long>(arg.unsignedInteger);
        case FormatArg::Kind::Real:
            // The fraction is cut toward zero, so 3.9 gives 3 and -3.9 gives -3.
            return static_cast<long long>(arg.real);
        default:
            return 0;
    }
}

// An integer reinterpreted at the width its length modifier names, as the device's varargs
// would see it: "%x" of -1 is "ffffffff", "%lx" of -1 is "ffffffffffffffff".
unsigned long long asUnsigned(const FormatArg& arg, const std::string& length) {
    unsigned long long bits = arg.kind == FormatArg::Kind::Unsigned
                                  ? arg.unsignedInteger
                                  : static_cast<unsigned long long>(asSigned(arg));
    if (length == "hh") return static_cast<unsigned char>(bits);
    if (length == "h") return static_cast<unsigned short>(bits);
    if (length.empty()) return static_cast<unsigned int>(bits);
    // Longer modifiers such as "l", "q" or "z" keep the full value.
    return bits;
}

// The signed counterpart: 200 under "%hhd" becomes -56, and an unsigned 4294967295 under plain
// "%d" becomes -1.
long long signedAtWidth(const FormatArg& arg, const std::string& length) {
    long long value = asSigned(arg);
    if (length == "hh") return static_cast<signed char>(value);
    if (length == "h") return static_cast<short>(value);
    if (length.empty()) return static_cast<int>(value);
    return value;
}

double asReal(const FormatArg& arg) {
    switch (arg.kind) {
        case FormatArg::Kind::Real:
            return arg.real;
        case FormatArg::Kind::Signed:
            return static_cast<double>(arg.integer);
        case FormatArg::Kind::Unsigned:
            return static_cast<double>(arg.unsignedInteger);
        default:
            return 0;
    }
}

std::string asText(const FormatArg& arg) {
    switch (arg.kind) {
        case FormatArg::Kind::Text:
            // A null pointer must not reach snprintf's "%s", where it is undefined.
            return arg.text ? arg.text : "(null)";
        case FormatArg::Kind::Object:
            return objc::describe(arg.object);
        default:
            return {};
    }
}

// Rebuilds the directive without the length as written, since the value passed is always of one
// fixed type per letter. For example, 70000 under "%5hd" is first cut to 4464, then printed with
// "%5lld" as " 4464".
std::string convert(const Conversion& c, const FormatArg& arg) {
    const std::string directive = "%" + c.flagsWidthPrecision;
    switch (c.letter) {
        case '@':
            // Objects print as strings, so width and precision apply to the description: "%.3@"
            // keeps its first three bytes. The temporary text lives until the call returns.
            return printfOne(directive + "s", asText(arg).c_str());
        case 'd':
        case 'i':
            return printfOne(directive + "lld", signedAtWidth(arg, c.length));
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return printfOne(directive + "ll" + c.letter, asUnsigned(arg, c.length));
        case 'c':
            return printfOne(directive + "c",
                             static_cast<int>(static_cast<unsigned char>(asSigned(arg))));
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // An "L" is dropped here because the value passed is a double, not a long double.
            return printfOne(directive + c.letter, asReal(arg));
        case 's':
            return printfOne(directive + "s", asText(arg).c_str());
        case 'p':
            return printfOne(directive + "p", arg.kind == FormatArg::Kind::Object
                                                  ? static_cast<const void*>(arg.object)
                                                  : static_cast<const void*>(arg.text));
        default:
            return {};
    }
}

}  // namespace

std::string formatList(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    auto next = args.begin();
    for (std::size_t at = 0; at < format.size();) {
        char ch = format[at++];
        if (ch != '%') {
            out += ch;
            continue;
        }
        // Only an immediate "%%" is an escape; "%5%" goes through the parser and stays as written.
        if (at < format.size() && format[at] == '%') {
            out += '%';
            ++at;
            continue;
        }
        std::size_t start = at - 1;
        Conversion c = parseConversion(format, at);
        bool known = c.letter && std::string_view("@diuxXocfFeEgGaAsp").find(c.letter) !=
                                     std::string_view::npos;
        if (!known) {
            // No argument is consumed, so later pairs stay aligned: "%y %d" with 7 gives "%y 7".
            out.append(format.substr(start, at - start));  // not a conversion: kept as written
            continue;
        }
        // The scan goes on, so later plain text still appears: "a%db" without arguments gives
        // "ab". Surplus arguments are ignored.
        if (next == args.end()) continue;  // a conversion without its argument prints nothing
        out += convert(c, *next++);
    }
    return out;
}

}  // namespace foundation
