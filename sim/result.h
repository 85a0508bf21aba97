// How the simulated device and the command line report what went wrong: an operation that can
// fail answers a Result, either its value or an Error that says, in one sentence a user can
// act on, what is wrong. Nothing is thrown across a component's boundary and no error travels
// in an out parameter, an empty string or a bare none; the command line turns an Error into
// one line on stderr and an exit status (see tools/commands/command.h).
#pragma once

#include <cassert>
#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace sim {

struct Error {
    enum class Kind {
        Failure,  // the request was sound but could not be carried out
        Usage,    // the request itself is malformed (a bad value, a missing argument)
    };
    std::string message;
    Kind kind = Kind::Failure;
    bool operator==(const Error&) const = default;
};

inline Error failure(std::string message) {
    return Error{std::move(message), Error::Kind::Failure};
}
inline Error usageError(std::string message) {
    return Error{std::move(message), Error::Kind::Usage};
}

// A value of T, or the Error that kept it from being made.
template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>,
                  "a Result holds a value or an Error");

  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& {
        assert(!ok());
        return std::get<1>(state_);
    }
    Error&& error() && {
        assert(!ok());
        return std::get<1>(std::move(state_));
    }

    friend bool operator==(const Result& a, const Result& b) requires std::equality_comparable<T> {
        return a.state_ == b.state_;
    }

  private:
    std::variant<T, Error> state_;
};

// Success with nothing to answer, or the Error.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    const Error& error() const& {
        assert(failed_);
        return error_;
    }
    Error&& error() && {
        assert(failed_);
        return std::move(error_);
    }

  private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace sim
