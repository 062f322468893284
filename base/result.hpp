// The one way an operation that can fail in normal use reports it: a Result holds either the value or an
// Error whose message says, in words a player or an operator can act on, what went wrong. Exceptions are
// kept for a start that cannot go on; best-effort services log and carry on.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace qv {

struct Error {
    std::string message;
};

inline Error Fail(std::string message) { return Error{std::move(message)}; }

// A Result's error may carry more than words where callers sort failures by kind (a request's failure:
// no answer, a refused one, a body that could not be taken); such an error type has a `message` too.
template <class T, class E = Error>
class [[nodiscard]] Result {
  public:
    Result(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : _state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return _state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(_state); }
    const T& value() const& { return std::get<0>(_state); }
    T&& value() && { return std::get<0>(std::move(_state)); }
    const std::string& error() const { return failure().message; }
    const E& failure() const { return std::get<1>(_state); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

  private:
    std::variant<T, E> _state;
};

template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    Result(E error) : _error(std::move(error)), _failed(true) {}

    bool ok() const { return !_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return _error.message; }
    const E& failure() const { return _error; }

  private:
    E _error{};
    bool _failed = false;
};

using Status = Result<void>;

}  // namespace qv
