// How a failure travels here, without exceptions: a function that can fail answers a Result,
// which holds either its value or the failure that says why there is none. Each layer passes the
// failure up as it is; only the place that shows it turns it into text.
#pragma once

#include <cassert>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace qarvo {

// The engine's failure: a message naming the table row or pattern it comes from.
struct Failure {
  std::string message;
};

template <class T, class E = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E failure) : v_(std::in_place_index<1>, std::move(failure)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() & { return *value(); }
  const T& operator*() const& { return *value(); }
  T&& operator*() && { return std::move(*value()); }
  T* operator->() { return value(); }
  const T* operator->() const { return value(); }
  const E& failure() const& {
    assert(!ok());
    return *std::get_if<1>(&v_);
  }
  E&& failure() && {
    assert(!ok());
    return std::move(*std::get_if<1>(&v_));
  }

 private:
  // Reading the value of a failure is a fault of the caller's, stopped here rather than read.
  T* value() {
    if (!ok()) std::abort();
    return std::get_if<0>(&v_);
  }
  const T* value() const {
    if (!ok()) std::abort();
    return std::get_if<0>(&v_);
  }
  std::variant<T, E> v_;
};

// Nothing to answer but whether it worked: `return {};` is success.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E failure) : failure_(std::move(failure)) {}
  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  const E& failure() const& {
    assert(!ok());
    return *failure_;
  }
  E&& failure() && {
    assert(!ok());
    return std::move(*failure_);
  }

 private:
  std::optional<E> failure_;
};

using Status = Result<void>;

// A built-in table that does not compile is a fault of the build, which the table tests catch;
// a conversion cannot go on without it.
[[noreturn]] void builtInTableFault(const std::string& message);

template <class T>
T builtIn(Result<T> compiled) {
  if (!compiled) builtInTableFault(compiled.failure().message);
  return std::move(*compiled);
}

}  // namespace qarvo
