// The store's errors as values: what kind of failure (for the code that
// decides what to do next) and one line saying it (for the user).
#pragma once

#include <string>
#include <utility>

namespace store {

enum class ErrorCode {
  none,
  lock_held,         // another process holds the file's lock
  lock_unsupported,  // the file system cannot lock (ENOLCK, EOPNOTSUPP, ...)
  not_found,         // nothing of that name, or no such session
  invalid,           // the file's contents are not what they must be
  io,                // any other failure of the system
};

struct Error {
  ErrorCode code = ErrorCode::none;
  std::string text;  // one line, no "vespad: " before it

  Error() = default;
  Error(ErrorCode c, std::string t) : code(c), text(std::move(t)) {}
  explicit operator bool() const { return code != ErrorCode::none; }
};

}  // namespace store
