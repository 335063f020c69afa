// A failure as a value, the one kind every layer hands up: what kind it is
// (a code, for the code that decides what to do next), where it happened (a
// file, a line, a folder; may be empty) and one line saying it (for the
// user). `Expected<T>` is a value or such an error, the result of work that
// may fail; nothing here throws, and no caller reads the text to decide.
// Nothing of the rest of the program is included here: every layer may use
// it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace outcome {

enum class ErrorCode {
  none,
  lock_held,         // another process holds the file's lock
  lock_unsupported,  // the file system cannot lock (ENOLCK, EOPNOTSUPP, ...)
  not_found,         // nothing of that name, or no such session
  invalid,           // the contents are not what they must be
  out_of_range,      // a value beyond what there is (a frequency outside a sweep)
  exists,            // something is there where nothing may be (a file appeared)
  refused,           // not this run's to write now (read-only, changed by another program)
  io,                // any other failure of the system
};

struct Error {
  ErrorCode code = ErrorCode::none;
  // The file or place it is about, as messages show it (escaped), when
  // there is one; `text` then begins with it.
  std::string where;
  std::string text;  // one line, no "vespad: " before it
  // The system's own words for what failed at the bottom ("No such file or
  // directory"), when `text` ends with them: a place too narrow for the
  // whole line shows these. Empty when there are none.
  std::string cause;

  Error() = default;
  // An error about no place of its own, or whose line names it as it likes.
  Error(ErrorCode c, std::string t) : code(c), text(std::move(t)) {}
  // An error at `where`: its line is `where` and then `after` (": No such
  // file or directory", ":3:6: not a number"), so the words after the place
  // are known without reading the line.
  static Error at(ErrorCode c, std::string where, std::string_view after, std::string cause = {}) {
    Error e(c, where + std::string(after));
    e.where = std::move(where);
    e.cause = std::move(cause);
    return e;
  }
  // Whether this is a failure: an Error made by default says none.
  explicit operator bool() const { return code != ErrorCode::none; }
  // The line after its place, for a message that names the place in its
  // own way (a sweep's name shortened on row 25); the whole line when it
  // has no place.
  std::string_view after_where() const {
    const std::string_view line(text);
    return line.substr(std::min(where.size(), line.size()));
  }
};

// A value of type T, or the Error that stopped it. Made from either;
// value() and the operators on an error, or error() on a value, are faults
// of the caller and end the program (there is no exception to catch).
template <class T>
class Expected {
  static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>, "an Expected of an Error is an Error");
  static_assert(!std::is_reference_v<T>, "an Expected holds a value");

 public:
  // Made from either, as a function returns it (`return sweep;`, `return
  // Error{...};`): implicit on purpose.
  // cppcheck-suppress noExplicitConstructor
  Expected(T value) : held_(std::in_place_index<0>, std::move(value)) {}
  // cppcheck-suppress noExplicitConstructor
  Expected(Error error) : held_(std::in_place_index<1>, std::move(error)) {
    // An error that says none would read as a failure with no reason.
    if (std::get<1>(held_).code == ErrorCode::none) std::abort();
  }

  bool has_value() const { return held_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return *get_if_value(); }
  const T& value() const& { return *get_if_value(); }
  T&& value() && { return std::move(*get_if_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return get_if_value(); }
  const T* operator->() const { return get_if_value(); }

  // The value, or `fallback` when there is an error.
  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(held_) : static_cast<T>(std::forward<U>(fallback));
  }

  const Error& error() const {
    if (const Error* e = std::get_if<1>(&held_)) return *e;
    std::abort();
  }

 private:
  T* get_if_value() {
    if (T* v = std::get_if<0>(&held_)) return v;
    std::abort();
  }
  const T* get_if_value() const {
    if (const T* v = std::get_if<0>(&held_)) return v;
    std::abort();
  }

  std::variant<T, Error> held_;
};

// Work that gives nothing but may fail: done (made by default), or the
// Error that stopped it.
template <>
class Expected<void> {
 public:
  Expected() = default;
  // cppcheck-suppress noExplicitConstructor
  Expected(Error error) : error_(std::move(error)) {
    if (error_.code == ErrorCode::none) std::abort();
  }

  bool has_value() const { return error_.code == ErrorCode::none; }
  explicit operator bool() const { return has_value(); }

  const Error& error() const {
    if (has_value()) std::abort();
    return error_;
  }

 private:
  Error error_;
};

}  // namespace outcome
