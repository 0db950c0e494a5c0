/*
 * Carries the outcome of a call that may fail. The general template keeps the value or the error
 * in one variant, whose index tells which; the void form has no value to keep, so it pairs an
 * Error with a flag. Callers test ok() before they read either side.
 */
#pragma once
// The one result type of fallible operations: a value, or an error whose
// message is a full sentence meant for the user.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace core_types {

struct Error {
  std::string message;

  Error() = default;
  explicit Error(std::string msg) : message(std::move(msg)) {}
  bool operator==(const Error&) const = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  // Lets a function return whatever T can be built from, such as a string literal for a
  // std::string result. The exclusions leave T, Error and Result to their own constructors;
  // without them this one would win for a non-const T lvalue.
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result>)
  Result(U&& value) : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  static Result fail(std::string message) { return Result(Error(std::move(message))); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Throws std::bad_variant_access when the result holds an error, as error() does when it holds a
  // value.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  // Refers into the expiring result, so move or copy from it before that result is gone.
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  const std::string& message() const { return error().message; }

  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  // Index 0 is the value and 1 the error; the constructors, ok() and the getters all rely on this
  // order.
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  static Result fail(std::string message) { return Result(Error(std::move(message))); }
  static Result success() { return Result(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // Does not throw after a success, unlike the general template: the message is then empty.
  const Error& error() const { return error_; }
  const std::string& message() const { return error_.message; }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Result<void>;

inline Error make_error(std::string message) { return Error(std::move(message)); }

}  // namespace core_types
