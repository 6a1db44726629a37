// What a platform service hands back across the core boundary: a value, or a failure
// described by a small kind plus the system's own text. OS error numbers stay inside
// the platform layer; the window picks its own words from the kind.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quillex::platform {

enum class FailureKind {
  LibraryMissing,    // a library loaded at run time is not installed
  PermissionDenied,  // the system refused us
  Busy,              // another program holds the file (locked, or open without sharing)
  SystemError,       // anything else the system reported
};

struct PlatformFailure {
  FailureKind kind = FailureKind::SystemError;
  std::string detail;  // the system's or the library's own text, for diagnostics
};

// Either a value or a failure, never both: "nothing found" is a value.
template <typename T>
class Result {
 public:
  Result(T value) : content_(std::move(value)) {}                   // NOLINT: implicit by design
  Result(PlatformFailure failure) : content_(std::move(failure)) {}  // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(content_); }
  const T& value() const { return std::get<T>(content_); }
  T& value() { return std::get<T>(content_); }
  const PlatformFailure& failure() const { return std::get<PlatformFailure>(content_); }

 private:
  std::variant<T, PlatformFailure> content_;
};

}  // namespace quillex::platform
