#pragma once
// The one JSON type of the back end: keys keep insertion order, so records serialize in the
// order of their fields.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velmora {

using Json = nlohmann::ordered_json;

// Compact JSON; any invalid UTF-8 that slipped through becomes U+FFFD rather than an exception.
std::string dump_json(const Json& value);

// Optionals are written as null, never left out.
template <class T>
Json json_or_null(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace velmora
