#pragma once
// Shared helpers of the records' to_json: text always valid UTF-8, non-finite floats as null,
// absent optionals as null.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "platform/json.hpp"
#include "platform/text.hpp"

namespace velmora::platform {

inline Json text_json(const std::string& s) {
  return text::is_valid_utf8(s) ? Json(s) : Json(text::lossy_utf8(s));
}

inline Json text_json(const std::optional<std::string>& s) {
  return s ? text_json(*s) : Json(nullptr);
}

inline Json float_json(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

inline Json float_json(const std::optional<double>& v) {
  return v ? float_json(*v) : Json(nullptr);
}

// A 32-bit float as its own shortest decimal (60.000004, not 60.000003814697266); null when not
// finite.
inline Json f32_json(float v) {
  if (!std::isfinite(v)) return Json(nullptr);
  // The JSON number type is a double: go through the float's shortest text so the double holds
  // the decimal a reader of a 32-bit value expects.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return Json(static_cast<double>(v));
  double d = 0;
  // from_chars, unlike strtod, ignores the locale's decimal separator.
  std::from_chars(buf, end, d);
  return Json(d);
}

inline Json f32_json(const std::optional<float>& v) { return v ? f32_json(*v) : Json(nullptr); }

template <class T, class F>
Json list_json(const std::vector<T>& items, F&& convert) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(convert(item));
  return out;
}

}  // namespace velmora::platform
