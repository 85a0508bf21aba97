// printf-style formatting in which "%@" prints an object's description ("(null)" for none):
// stringWithFormat:, appendFormat: and NSLog all format through here.
#pragma once

#include <string>
#include <string_view>

#include "platform/objc/nsobject.h"

namespace foundation {

// One formatting argument: an object (for %@) or a plain C value (for the printf conversions).
class FormatArg {
  public:
    FormatArg(const objc::Object* object);
    template <class T>
    requires std::is_convertible_v<T, const objc::Object*> &&
        (!std::is_pointer_v<std::decay_t<T>>)FormatArg(const T& ref)
        : FormatArg(static_cast<const objc::Object*>(ref)) {}
    FormatArg(int value);
    FormatArg(unsigned value);
    FormatArg(long value);
    FormatArg(unsigned long value);
    FormatArg(long long value);
    FormatArg(unsigned long long value);
    FormatArg(double value);
    FormatArg(const char* text);
    FormatArg(const std::string& text);

    // internal
    enum class Kind { Object, Signed, Unsigned, Real, Text } kind;
    const objc::Object* object = nullptr;
    long long integer = 0;
    unsigned long long unsignedInteger = 0;
    double real = 0;
    const char* text = nullptr;
};

std::string formatList(std::string_view format, std::initializer_list<FormatArg> args);

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
    return formatList(fmt, {FormatArg(args)...});
}

}  // namespace foundation
