#pragma once
// The one JSON type of the back end: keys keep insertion order, so records serialize in the
// order of their fields.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velmora::platform {

using Json = nlohmann::ordered_json;

// Compact JSON; any invalid UTF-8 that slipped through becomes U+FFFD rather than an exception.
std::string dump_json(const Json& value);

}  // namespace velmora::platform

// The shared vocabulary, named from every subsystem without a qualifier.
namespace velmora {
using platform::Json;
using platform::dump_json;
}  // namespace velmora
