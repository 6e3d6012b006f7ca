#pragma once
// One message from the page's bridge, judged and decoded exactly once: the per-load token that
// only the top frame's bridge holds, then the size and nesting limits, then the JSON itself. The
// decoded arguments go to the dispatcher as they are; nothing serialises them again. Pure logic,
// so it is tested without a display.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace velmora::core::bridge {

// A message is the token's hex text followed at once by the JSON text {"cmd": ..., "args": ...}.
inline constexpr std::size_t kTokenBytes = 32;
inline constexpr std::size_t kTokenLength = 2 * kTokenBytes;  // lower-case hex
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;
// Arrays and objects, the message's own object included.
inline constexpr std::size_t kMaxNesting = 512;

inline constexpr std::string_view kNotOurPage = "Refused: the page is not one of the application's own";
inline constexpr std::string_view kNotOurBridge = "Refused: the message did not come from the application's bridge";
inline constexpr std::string_view kTooLarge = "Refused: a bridge message may be at most 64 MiB";
inline constexpr std::string_view kTooDeep = "Refused: a bridge message may nest at most 512 levels deep";
inline constexpr std::string_view kNotText = "Refused: a bridge message must be JSON text";
inline constexpr std::string_view kBadShape = "Refused: a bridge message must be {\"cmd\": text, \"args\": object}";

// A fresh token from the kernel's random source, as lower-case hex; empty if none could be read
// (then nothing is accepted).
std::string new_token();

// Compares in time independent of where the texts differ. An empty expected token matches nothing.
bool token_matches(std::string_view presented, std::string_view expected);

// The JSON text as a value, or why not: kTooDeep as soon as more than `limit` arrays or objects
// are open inside each other (the parse stops there, nothing deeper is built), kBadShape when it
// is not JSON. The parse keeps no recursion of its own, so any depth is judged safely.
Result<Json> parse_nested_at_most(std::string_view json, std::size_t limit = kMaxNesting);

struct Call {
  std::string cmd;
  Json args;  // an empty object when the message has none
};

// A script string is held as UTF-16 units; its UTF-8 text takes at least one byte a unit and at
// most three (a pair of surrogates takes four, two a unit).
inline constexpr std::size_t kWidestUtf8PerUnit = 3;
// The UTF-8 text of the units [start, start + count), never cutting a surrogate pair (it may give
// back fewer units than asked, and says how many it took).
struct TextPiece {
  std::string utf8;
  std::size_t units = 0;
};
using PieceReader = std::function<TextPiece(std::size_t start, std::size_t count)>;
// The UTF-8 text of a string of `units` units, refused with kTooLarge when it is over `limit`
// bytes, judged before it is copied: one that cannot fit is not read at all, one that surely fits
// is read in one piece, and one in between a piece of `piece_units` at a time, stopping as soon as
// the limit is passed (so no more than `limit` plus one piece is ever copied).
Result<std::string> read_message_text(std::size_t units, const PieceReader& read,
                                      std::size_t limit = kMaxMessageBytes, std::size_t piece_units = 1 << 20);

// Judges a whole message against `token` and decodes it in one parse; the failure is one of the
// texts above.
Result<Call> decode_message(std::string_view message, std::string_view token);

}  // namespace velmora::core::bridge
