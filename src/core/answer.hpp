#pragma once
#include <string>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace velmora {

// What one call answers: a JSON value that resolves the page's promise, or a plain error text
// that rejects it.
struct Answer {
  bool ok = true;
  std::string body;  // ok: serialized JSON; !ok: the error text itself

  static Answer value(const Json& v) { return Answer{true, dump_json(v)}; }
  static Answer null() { return Answer{true, "null"}; }
  static Answer error(std::string message) { return Answer{false, std::move(message)}; }

  // A record (anything with to_json) or a failure text.
  template <class T>
  static Answer from(const Result<T>& r) {
    if (!r) return error(r.error());
    return value(to_json_value(*r));
  }
  static Answer from(const Status& s) { return s ? null() : error(s.error()); }

 private:
  template <class T>
  static Json to_json_value(const T& v) {
    if constexpr (std::is_same_v<T, Json>) return v;
    else return to_json(v);
  }
};

}  // namespace velmora
