#include "core/bridge_message.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace velmora::bridge {

std::string new_token() {
  std::array<unsigned char, kTokenBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(kTokenLength);
  for (unsigned char b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0xf]);
  }
  return token;
}

bool token_matches(std::string_view presented, std::string_view expected) {
  if (expected.empty() || presented.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(presented[i] ^ expected[i]);
  return diff == 0;
}

bool nested_deeper_than(std::string_view json, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (c == '\\') ++i;  // the escaped character is never a quote that ends the string
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;  // unbalanced text is the parser's to refuse
        break;
      default: break;
    }
  }
  return false;
}

Result<std::string> read_message_text(std::size_t units, const PieceReader& read, std::size_t limit,
                                      std::size_t piece_units) {
  if (units > limit) return fail(std::string(kTooLarge));
  if (units <= limit / kWidestUtf8PerUnit) return read(0, units).utf8;
  std::string text;
  for (std::size_t start = 0; start < units;) {
    TextPiece piece = read(start, std::min(piece_units, units - start));
    if (piece.units == 0) break;  // the string changed under us: what was read is all there is
    if (text.size() + piece.utf8.size() > limit) return fail(std::string(kTooLarge));
    text += piece.utf8;
    start += piece.units;
  }
  return text;
}

Result<Call> decode_message(std::string_view message, std::string_view token) {
  if (message.size() > kMaxMessageBytes) return fail(std::string(kTooLarge));
  if (message.size() < kTokenLength || !token_matches(message.substr(0, kTokenLength), token))
    return fail(std::string(kNotOurBridge));
  const std::string_view json = message.substr(kTokenLength);
  if (nested_deeper_than(json, kMaxNesting)) return fail(std::string(kTooDeep));
  Json parsed = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  auto cmd = parsed.is_object() ? parsed.find("cmd") : parsed.end();
  if (!parsed.is_object() || cmd == parsed.end() || !cmd->is_string()) return fail(std::string(kBadShape));
  Call call{cmd->get<std::string>(), Json::object()};
  if (auto args = parsed.find("args"); args != parsed.end()) call.args = std::move(*args);
  return call;
}

}  // namespace velmora::bridge
