/*
 * Reads a command's named arguments out of a JSON object and turns each into a C++ type or an
 * error text that names the argument and the command. Every typed reader goes through lookup,
 * which checks the declarations, the shape of the arguments and the presence of the key, and then
 * does its own type check. When parameters are declared, check() runs the same readers over all of
 * them, so its verdict and a later read agree.
 */
#include "core/args.hpp"

#include <cmath>
#include <limits>

#include "platform/json.hpp"

namespace velmora::core {
namespace {

// A short description of what arrived, for the type-error texts.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + dump_json(v);
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + dump_json(v) + "`";
    // Lists and objects are named by kind only, so their content does not end up in the message.
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& v, std::string_view expected) {
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

// Integral JSON number within [lo, hi]; a float with no fraction (1.0) is refused as fractional
// input never reaches integer arguments from the page.
template <class T>
Result<std::optional<T>> decode_integer(const Args& args, std::string_view key, const Json& v,
                                        std::string_view type_name) {
  // Must come before the signed test, because is_number_integer is true for unsigned numbers too,
  // and reading a large one as int64_t would change its value.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // For u32, 4294967295 passes and 4294967296 is refused, so the cast below cannot lose bits.
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      return fail(args.error_text(key, "invalid value: " + describe(v) + ", expected " + std::string(type_name)));
    }
    return std::optional<T>(static_cast<T>(u));
  }
  if (v.is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so from parsed text only negative
    // numbers get here. A value built in code may be signed and positive, which is why the upper
    // limit is tested again.
    int64_t i = v.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (i < 0) {
        return fail(args.error_text(key, "invalid value: " + describe(v) + ", expected " + std::string(type_name)));
      }
      if (static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        return fail(args.error_text(key, "invalid value: " + describe(v) + ", expected " + std::string(type_name)));
      }
    } else {
      if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        return fail(args.error_text(key, "invalid value: " + describe(v) + ", expected " + std::string(type_name)));
      }
    }
    return std::optional<T>(static_cast<T>(i));
  }
  // Wrong kinds, floats included, read "invalid type"; integers out of range read "invalid value"
  // above.
  return fail(args.error_text(key, invalid_type(v, type_name)));
}

}  // namespace

std::string_view arg_type_name(ArgType type) {
  switch (type) {
    case ArgType::text: return "string";
    case ArgType::boolean: return "boolean";
    case ArgType::u32: return "u32";
    case ArgType::u64: return "u64";
    case ArgType::i64: return "i64";
    case ArgType::f64: return "f64";
    case ArgType::texts: return "string[]";
  }
  return "value";
}

// Malformed text gives a discarded value, not an exception, and is treated like any other
// non-object: construction succeeds, and lookup reports the problem when an argument is read.
Args::Args(std::string command, std::string_view raw) : command_(std::move(command)) {
  Json parsed = Json::parse(raw.begin(), raw.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_object()) {
    value_ = std::move(parsed);
    is_object_ = true;
  }
}

Args Args::from_json(std::string command, Json object) {
  // "null" parses to a non-object, so this constructor call stores only the command name.
  Args a(std::move(command), std::string_view("null"));
  if (object.is_object()) {
    a.value_ = std::move(object);
    a.is_object_ = true;
  }
  return a;
}

// Once declarations are set, even an empty list of them, lookup refuses a key that is not among
// them.
Args Args::declared(std::string command, Json object, std::vector<Param> params) {
  Args a = from_json(std::move(command), std::move(object));
  a.declared_ = std::move(params);
  return a;
}

// Decodes each declared parameter, drops the value and returns the first failure in declaration
// order. Without declarations, or with an empty list, nothing is read, so even arguments that are
// not an object pass.
Status Args::check() const {
  if (!declared_) return ok_status();
  for (const Param& p : *declared_) {
    Status s = ok_status();
    // Generic, because each reader returns a different Result type while only the error matters
    // here.
    auto read = [&](auto decoded) {
      if (!decoded) s = fail(decoded.error());
    };
    switch (p.type) {
      case ArgType::text: p.required ? read(required<std::string>(p.key)) : read(optional<std::string>(p.key)); break;
      case ArgType::boolean: p.required ? read(required<bool>(p.key)) : read(optional<bool>(p.key)); break;
      case ArgType::u32: p.required ? read(required<uint32_t>(p.key)) : read(optional<uint32_t>(p.key)); break;
      case ArgType::u64: p.required ? read(required<uint64_t>(p.key)) : read(optional<uint64_t>(p.key)); break;
      case ArgType::i64: p.required ? read(required<int64_t>(p.key)) : read(optional<int64_t>(p.key)); break;
      case ArgType::f64: p.required ? read(required<double>(p.key)) : read(optional<double>(p.key)); break;
      case ArgType::texts:
        p.required ? read(required<std::vector<std::string>>(p.key)) : read(optional<std::vector<std::string>>(p.key));
        break;
    }
    if (!s) return s;
  }
  return ok_status();
}

// For example: invalid args `path` for command `open_file`: invalid type: integer `5`, expected a
// string.
std::string Args::error_text(std::string_view key, const std::string& description) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + description;
}

// Has three outcomes: a pointer to the value; null with *bad filled, an error; null with *bad
// untouched, a missing or null argument. Callers must therefore pass an empty string and test it
// before the pointer. The pointer leads into value_ and is good only while that stays unchanged.
const Json* Args::lookup(std::string_view key, ArgType type, std::string* bad) const {
  if (declared_) {
    bool known = false;
    // Key and type must both match, so reading a parameter declared u32 as u64 is refused. This
    // runs before the key is looked up, so a mismatch shows even when the argument was not sent.
    for (const Param& p : *declared_) known = known || (p.key == key && p.type == type);
    if (!known) {
      *bad = error_text(key, "the command reads an argument it does not declare");
      return nullptr;
    }
  }
  if (!is_object_) {
    *bad = error_text(key, "invalid type: the arguments are not a JSON object");
    return nullptr;
  }
  auto it = value_.find(key);
  if (it == value_.end() || it->is_null()) return nullptr;
  return &*it;
}

// Declares `bad` and `v` in the reader's body and returns early on an error or an absent argument.
// Below it, v points to a value that is not null.
#define VELMORA_LOOKUP(T)                          \
  std::string bad;                                 \
  const Json* v = lookup(key, arg_type_of<T>(), &bad);               \
  if (!bad.empty()) return fail(bad);              \
  if (!v) return std::optional<T>();

template <>
Result<std::optional<std::string>> Args::optional<std::string>(std::string_view key) const {
  VELMORA_LOOKUP(std::string)
  if (!v->is_string()) return fail(error_text(key, invalid_type(*v, "a string")));
  return std::optional<std::string>(v->get<std::string>());
}

template <>
Result<std::optional<bool>> Args::optional<bool>(std::string_view key) const {
  VELMORA_LOOKUP(bool)
  if (!v->is_boolean()) return fail(error_text(key, invalid_type(*v, "a boolean")));
  return std::optional<bool>(v->get<bool>());
}

template <>
Result<std::optional<uint32_t>> Args::optional<uint32_t>(std::string_view key) const {
  VELMORA_LOOKUP(uint32_t)
  return decode_integer<uint32_t>(*this, key, *v, "u32");
}

// A literal above 18446744073709551615 is parsed as floating point, so it fails on its type, not
// on its range.
template <>
Result<std::optional<uint64_t>> Args::optional<uint64_t>(std::string_view key) const {
  VELMORA_LOOKUP(uint64_t)
  return decode_integer<uint64_t>(*this, key, *v, "u64");
}

template <>
Result<std::optional<int64_t>> Args::optional<int64_t>(std::string_view key) const {
  VELMORA_LOOKUP(int64_t)
  return decode_integer<int64_t>(*this, key, *v, "i64");
}

// Integers are accepted as well, so 3 reads as 3.0. Above 2^53 they may be rounded:
// 9007199254740993 becomes 9007199254740992.
template <>
Result<std::optional<double>> Args::optional<double>(std::string_view key) const {
  VELMORA_LOOKUP(double)
  if (!v->is_number()) return fail(error_text(key, invalid_type(*v, "f64")));
  return std::optional<double>(v->get<double>());
}

// One element that is not a string refuses the whole list. That includes a null element, although
// a null argument counts as absent. An empty array gives an empty vector, which differs from no
// value.
template <>
Result<std::optional<std::vector<std::string>>> Args::optional<std::vector<std::string>>(
    std::string_view key) const {
  VELMORA_LOOKUP(std::vector<std::string>)
  if (!v->is_array()) return fail(error_text(key, invalid_type(*v, "a sequence")));
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    if (!item.is_string()) return fail(error_text(key, invalid_type(item, "a string")));
    out.push_back(item.get<std::string>());
  }
  return std::optional<std::vector<std::string>>(std::move(out));
}

#undef VELMORA_LOOKUP

}  // namespace velmora::core
