#pragma once
// A value or a failure. Failures cross the bridge as plain texts, so the error side is a string
// unless a caller needs more than the text to decide what to do (the resolver's failures keep
// their errno and the place reached, so each caller words its own refusal).
#include <concepts>
#include <string>
#include <utility>
#include <variant>

namespace velmora::platform {

struct Failure {
  std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T, class E = Failure>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E f) : v_(std::in_place_index<1>, std::move(f)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  const E& failure() const { return std::get<1>(v_); }
  const std::string& error() const
    requires std::same_as<E, Failure>
  {
    return std::get<1>(v_).message;
  }

 private:
  std::variant<T, E> v_;
};

// Success with nothing to return.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Status(Unit{}); }

}  // namespace velmora::platform

// The shared vocabulary, named from every subsystem without a qualifier.
namespace velmora {
using platform::Failure;
using platform::fail;
using platform::Result;
using platform::Unit;
using platform::Status;
using platform::ok_status;
}  // namespace velmora
