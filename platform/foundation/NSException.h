// NSException: the failure that the device's Foundation raises, here a C++ exception with the
// device's name and reason. Code that catches it reports `description()`, which is the reason,
// as the device's -[NSException description] is.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace foundation {

inline constexpr std::string_view NSRangeException = "NSRangeException";
inline constexpr std::string_view NSInvalidArgumentException = "NSInvalidArgumentException";

class NSException : public std::exception {
  public:
    NSException(std::string_view name, std::string reason)
        : name_(name), reason_(std::move(reason)), what_(name_ + ": " + reason_) {}

    // raise:format:, without the format: the reason is already written.
    [[noreturn]] static void raise(std::string_view name, std::string reason) {
        throw NSException(name, std::move(reason));
    }

    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }
    const std::string& description() const noexcept { return reason_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    std::string name_;
    std::string reason_;
    std::string what_;
};

}  // namespace foundation

using foundation::NSException;
