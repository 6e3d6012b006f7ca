// A bridge message's one parse and a large answer's cut: any bytes as the JSON text. The depth
// limit refuses exactly what nests deeper than it, anything else parses as the plain parse would,
// and whatever parses is cut into parts that join back to the serialiser's text byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/answer_parts.hpp"
#include "core/bridge_message.hpp"
#include "fuzz_support.hpp"

using namespace velmora;

namespace {

std::size_t depth_of(const Json& value) {
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const Json& inner : value) deepest = std::max(deepest, depth_of(inner));
  return deepest + 1;
}

// How deep the text nests: deeper than the value it makes when a later duplicate key replaces a
// deeper value, and the text is what the limit holds to.
std::size_t text_depth(std::string_view json) {
  std::size_t deepest = 0;
  (void)Json::parse(
      json.begin(), json.end(),
      [&](int depth, Json::parse_event_t event, Json&) {
        if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
          deepest = std::max(deepest, static_cast<std::size_t>(depth) + 1);
        return true;
      },
      /*allow_exceptions=*/false);
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the limit and the part size; a small limit reaches the refusal often.
  const std::size_t limit = data[0] % 8;
  const std::size_t part_bytes = 1 + data[0] / 8;
  const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Json plain = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  auto limited = core::bridge::parse_nested_at_most(json, limit);
  if (limited) {
    VELMORA_FUZZ_CHECK(!plain.is_discarded());
    VELMORA_FUZZ_CHECK(*limited == plain);
    VELMORA_FUZZ_CHECK(depth_of(*limited) <= limit);
  } else if (limited.error() == core::bridge::kBadShape) {
    VELMORA_FUZZ_CHECK(plain.is_discarded());
  } else {
    VELMORA_FUZZ_CHECK(limited.error() == core::bridge::kTooDeep);
    VELMORA_FUZZ_CHECK(plain.is_discarded() || text_depth(json) > limit);
  }
  if (plain.is_discarded()) return 0;

  const std::string expected = dump_json(plain);
  const core::bridge::AnswerText text = core::bridge::cut_answer(plain, part_bytes);
  if (!text.split) {
    VELMORA_FUZZ_CHECK(text.whole == expected);
    return 0;
  }
  VELMORA_FUZZ_CHECK(text.split->parts.size() > 1);
  for (const std::string& part : text.split->parts) fuzz::check_serializes(Json::parse(part, nullptr, false));
  VELMORA_FUZZ_CHECK(core::bridge::join_answer(*text.split) == expected);
  return 0;
}
