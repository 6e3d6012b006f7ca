#include "core/bridge_message.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

namespace velmora::core::bridge {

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

namespace {

// Builds the value as the parser reads it, and refuses to open a level past the limit: the parse
// stops right there. Each new value goes into the innermost open array, or under the key just
// read in the innermost open object; a parent is never changed while a child of it is open, so
// the pointers held stay valid.
class DepthLimitedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  DepthLimitedBuilder(Json& root, std::size_t limit) : root_(root), limit_(limit) {}

  bool too_deep() const { return too_deep_; }

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(number_integer_t value) { return put(value); }
  bool number_unsigned(number_unsigned_t value) { return put(value); }
  bool number_float(number_float_t value, const string_t&) { return put(value); }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    // A key given twice keeps its first place and its last value, as the plain parse does.
    member_ = &(*open_.back())[std::move(name)];
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

 private:
  template <class Value>
  bool put(Value&& value) {
    place() = Json(std::forward<Value>(value));
    return true;
  }

  // Where the next value goes.
  Json& place() {
    if (open_.empty()) return root_;
    Json& innermost = *open_.back();
    if (!innermost.is_array()) return *member_;
    innermost.emplace_back();
    return innermost.back();
  }

  bool open(Json empty) {
    if (open_.size() >= limit_) {
      too_deep_ = true;
      return false;
    }
    Json& level = place();
    level = std::move(empty);
    open_.push_back(&level);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  std::size_t limit_;
  std::vector<Json*> open_;
  Json* member_ = nullptr;
  bool too_deep_ = false;
};

}  // namespace

Result<Json> parse_nested_at_most(std::string_view json, std::size_t limit) {
  Json value;
  DepthLimitedBuilder builder(value, limit);
  if (Json::sax_parse(json.begin(), json.end(), &builder)) return value;
  return fail(std::string(builder.too_deep() ? kTooDeep : kBadShape));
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
  auto value = parse_nested_at_most(json);
  if (!value) return fail(value.error());
  Json& parsed = *value;
  auto cmd = parsed.is_object() ? parsed.find("cmd") : parsed.end();
  if (!parsed.is_object() || cmd == parsed.end() || !cmd->is_string()) return fail(std::string(kBadShape));
  Call call{cmd->get<std::string>(), Json::object()};
  if (auto args = parsed.find("args"); args != parsed.end()) call.args = std::move(*args);
  return call;
}

}  // namespace velmora::core::bridge
