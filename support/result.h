// How an operation that can fail answers: a Result, either its value or the reason it could
// not be made. The reason is an Error by default, one sentence a user can act on; a layer
// whose callers act on more than a sentence (where an atomic write stopped, whether a peer
// was absent or refused) names its own type. Nothing is thrown across a component's
// boundary and no failure travels in an out parameter, an empty string or a bare none.
#pragma once

#include <cassert>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace support {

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

// A value of T, or the E that kept it from being made.
template <class T, class E = Error>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<E>>,
                  "a Result holds a value or the reason it is missing, told apart by type");

  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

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
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& {
        assert(!ok());
        return std::get<1>(state_);
    }
    E&& error() && {
        assert(!ok());
        return std::get<1>(std::move(state_));
    }

    friend bool operator==(const Result& a, const Result& b) requires std::equality_comparable<T> &&
        std::equality_comparable<E> {
        return a.state_ == b.state_;
    }

  private:
    std::variant<T, E> state_;
};

// Success with nothing to answer, or the E.
template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    Result(E error) : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    const E& error() const& {
        assert(!ok());
        return *error_;
    }
    E&& error() && {
        assert(!ok());
        return std::move(*error_);
    }

  private:
    std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace support
