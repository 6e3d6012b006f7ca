/*
 * Measures script strings and copies them out as UTF-8, with positions and limits counted in
 * UTF-16 units. The length is read as a property first, so a text over its limit can be turned
 * down before it is converted. bridge_message_text() hands core::bridge::read_message_text a
 * callback that fetches one piece at a time, using text_slice() for anything less than the whole
 * string.
 */
#include "host/script_text.hpp"

#include <glib.h>

#include "core/bridge_message.hpp"

namespace velmora::host {

namespace {

// Consumes the reference to `result`, so callers can pass a fresh call result straight in. Null or
// a non-number gives -1, which is neither a valid length nor a surrogate.
double number_of(JSCValue* result) {
  const double number = result && jsc_value_is_number(result) ? jsc_value_to_double(result) : -1;
  if (result) g_object_unref(result);
  return number;
}

bool is_high_surrogate(JSCValue* value, std::size_t index) {
  const double unit = number_of(jsc_value_object_invoke_method(value, "charCodeAt", G_TYPE_DOUBLE,
                                                               static_cast<double>(index), G_TYPE_NONE));
  return unit >= 0xD800 && unit < 0xDC00;
}

}  // namespace

double string_units(JSCValue* value) {
  if (!jsc_value_is_string(value)) return 0;
  const double units = number_of(jsc_value_object_get_property(value, "length"));
  // Never negative, which keeps the cast to size_t in bridge_message_text() defined.
  return units > 0 ? units : 0;
}

std::string text_slice(JSCValue* value, std::size_t start, std::size_t end) {
  JSCValue* slice = jsc_value_object_invoke_method(value, "slice", G_TYPE_DOUBLE, static_cast<double>(start),
                                                   G_TYPE_DOUBLE, static_cast<double>(end), G_TYPE_NONE);
  std::string text;
  if (slice && jsc_value_is_string(slice)) {
    // Taken as bytes with a size, so a NUL character inside the text does not cut it short.
    if (GBytes* bytes = jsc_value_to_string_as_bytes(slice)) {
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      if (data) text.assign(data, size);
      g_bytes_unref(bytes);
    }
  }
  if (slice) g_object_unref(slice);
  return text;
}

std::optional<std::string> short_text(JSCValue* value, std::size_t max_units) {
  if (!jsc_value_is_string(value) || string_units(value) > static_cast<double>(max_units)) return std::nullopt;
  gchar* text = jsc_value_to_string(value);
  std::optional<std::string> out;
  if (text) out = text;
  g_free(text);
  return out;
}

Result<std::string> bridge_message_text(JSCValue* value) {
  const auto units = static_cast<std::size_t>(string_units(value));
  return core::bridge::read_message_text(units, [value, units](std::size_t start, std::size_t count) {
    // For three units, a letter then a surrogate pair, a request for 2 from 0 ends between the
    // halves: `end` drops to 1 and the piece reports 1 unit, not 2. A one-unit request is never
    // shortened, so a piece cannot become empty that way.
    std::size_t end = start + count;
    // A pair's two halves go into the same piece, or each would come out as a replacement character.
    if (end < units && end > start + 1 && is_high_surrogate(value, end - 1)) --end;
    if (start == 0 && end == units) {
      // The whole string: copied as it is, without making a slice of it first.
      GBytes* bytes = jsc_value_to_string_as_bytes(value);
      gsize size = 0;
      const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
      core::bridge::TextPiece piece{data ? std::string(data, size) : std::string(), units};
      if (bytes) g_bytes_unref(bytes);
      return piece;
    }
    return core::bridge::TextPiece{text_slice(value, start, end), end - start};
  });
}

}  // namespace velmora::host
