#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ccommit {

// Thin wrappers of system calls (base/fd*) hand back errno values, 0 for none;
// all else returns Expected<T>, or std::optional<Error> where there is no value.

// An error handed back to the caller. Its text is what the user reads: the
// entry point prints it on a line of its own, without a prefix.
struct Error {
  std::string text;
};

// Either a value or the error that prevented it.
template <class T>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace ccommit
