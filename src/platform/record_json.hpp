#pragma once
// How a record reaches the wire. A record is a plain struct with its fields in serialized order;
// its .cpp names them once:
//
//   VELMORA_RECORD_JSON(DriveInfo, name, mount_point, total_space, ...)
//
// which writes every field under its own name, in that order, through wire_json: the one place
// for the rules the page relies on.
//   - Every key is written; an absent optional is null.
//   - Text is made valid UTF-8 (one U+FFFD per maximal invalid subpart) before it reaches the
//     serializer, object keys included: names come from the file tree and from program output.
//   - A double goes as is (an integral one keeps its ".0"); a non-finite one is null.
//   - A float goes as its own shortest decimal (60.000004, not 60.000003814697266); a non-finite
//     one is null.
//   - Lists and nested records follow the same rules.
// nlohmann's NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE (3.11.2) writes only into nlohmann::json, whose
// keys come out sorted; the macro below pastes the fields with nlohmann's own machinery into our
// ordered Json instead, and leaves out from_json, which no record needs.
#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/json.hpp"
#include "platform/text.hpp"

namespace velmora::platform {

namespace detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
template <class T>
inline constexpr bool is_text_map = false;
template <class V, class C, class A>
inline constexpr bool is_text_map<std::map<std::string, V, C, A>> = true;
template <class T>
concept list = requires(const T& v) {
  std::begin(v);
  std::end(v);
};
}  // namespace detail

template <class T>
Json wire_json(const T& value) {
  using namespace detail;
  if constexpr (std::is_same_v<T, std::string>) {
    return Json(text::lossy_utf8(value));
  } else if constexpr (std::is_same_v<T, float>) {
    if (!std::isfinite(value)) return Json(nullptr);
    // The JSON number type is a double: go through the float's shortest text so the double holds
    // the decimal a reader of a 32-bit value expects.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return Json(static_cast<double>(value));
    double d = 0;
    // from_chars, unlike strtod, ignores the locale's decimal separator.
    std::from_chars(buf, end, d);
    return Json(d);
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
  } else if constexpr (std::is_arithmetic_v<T>) {  // bool and the integers
    return Json(value);
  } else if constexpr (is_optional<T>) {
    return value ? wire_json(*value) : Json(nullptr);
  } else if constexpr (is_text_map<T>) {
    // Keys that differ only in invalid bytes become one: the first keeps its place, the last
    // one's value wins.
    Json out = Json::object();
    for (const auto& [key, item] : value) out[text::lossy_utf8(key)] = wire_json(item);
    return out;
  } else if constexpr (list<T>) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(wire_json(item));
    return out;
  } else {
    Json out;  // a record: its to_json sits beside its type
    to_json(out, value);
    return out;
  }
}

// What commands and tests call: to_json(record) or to_json(list of records). Each records
// header brings it into its namespace (`using platform::to_json;`) so that the call finds it
// beside the record's own two-argument to_json.
template <class T>
Json to_json(const T& value) {
  return wire_json(value);
}

}  // namespace velmora::platform

#define VELMORA_RECORD_FIELD(field) \
  velmora_json[#field] = ::velmora::platform::wire_json(velmora_record.field);

// Defines `void to_json(Json&, const Type&)`; the record's header declares it.
#define VELMORA_RECORD_JSON(Type, ...)                                           \
  void to_json(::velmora::Json& velmora_json, const Type& velmora_record) {      \
    velmora_json = ::velmora::Json::object();                                    \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(VELMORA_RECORD_FIELD, __VA_ARGS__)) \
  }
