#pragma once
// Reading the texts script messages carry without copying more than the limits allow: WebKit hands
// them over as script strings (UTF-16), and a copy to UTF-8 can be three times their length.
#include <jsc/jsc.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace velmora::host {

// A string's length in UTF-16 units, read without copying it; 0 for anything else.
double string_units(JSCValue* value);
// The UTF-8 text of the units [start, end) of a string value.
std::string text_slice(JSCValue* value, std::size_t start, std::size_t end);
// The whole text when it is a string of at most `max_units` units; nothing otherwise (not copied).
std::optional<std::string> short_text(JSCValue* value, std::size_t max_units);
// A bridge message's text, refused (with the bridge's own text) beyond the message limit before
// any of it is copied; see bridge::read_message_text.
Result<std::string> bridge_message_text(JSCValue* value);

}  // namespace velmora::host
