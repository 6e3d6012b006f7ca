#pragma once
// Shared by the fuzz targets: a check that stops the run with a message (libFuzzer keeps the
// input that tripped it), and the JSON round trip every record has to survive.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json.hpp"
#include "platform/text.hpp"

namespace velmora::fuzz {

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

#define VELMORA_FUZZ_CHECK(cond) \
  do {                           \
    if (!(cond)) ::velmora::fuzz::broken(#cond); \
  } while (0)

// What the page receives must be valid UTF-8 JSON that parses back.
inline void check_serializes(const Json& value) {
  std::string text = dump_json(value);
  VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(text));
  VELMORA_FUZZ_CHECK(!Json::parse(text, nullptr, false).is_discarded());
}

// Splits the input at the first byte `sep` (none: everything is the second part).
inline std::pair<std::string_view, std::string_view> split_at(std::string_view in, char sep) {
  size_t at = in.find(sep);
  if (at == std::string_view::npos) return {std::string_view(), in};
  return {in.substr(0, at), in.substr(at + 1)};
}

}  // namespace velmora::fuzz
