#pragma once
// Shared helpers of the records' to_json: text always valid UTF-8, non-finite floats as null,
// absent optionals as null.
#include <cmath>
#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/text.hpp"

namespace velmora::models {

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

template <class T, class F>
Json list_json(const std::vector<T>& items, F&& convert) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(convert(item));
  return out;
}

}  // namespace velmora::models
