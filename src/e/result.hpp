#pragma once
// Errors are values: a Result holds either a value or the error's text.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace e {

struct Error {
  std::string message;  // the text shown to callers, e.g. "Error 1062: Duplicate entry ..."
  unsigned code = 0;    // the server's error number when it came from the database, else 0
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// A result without a value: empty on success. A class rather than an alias so that a dropped
// Status is a compile error; it is the optional in every other way.
struct [[nodiscard]] Status : std::optional<Error> {
  using std::optional<Error>::optional;
  Status() = default;
  Status(std::optional<Error> other) : std::optional<Error>(std::move(other)) {}
};

}  // namespace e
