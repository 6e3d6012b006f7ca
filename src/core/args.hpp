#pragma once
// Decoding of one call's arguments by key. The page sends one JSON object with camelCase keys;
// a missing key or null means "absent", keys nobody asks for are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace velmora::core {

// The JSON types an argument may be declared with, one per C++ type Args decodes.
enum class ArgType { text, boolean, u32, u64, i64, f64, texts };

template <class T>
constexpr ArgType arg_type_of() {
  if constexpr (std::is_same_v<T, std::string>) return ArgType::text;
  else if constexpr (std::is_same_v<T, bool>) return ArgType::boolean;
  else if constexpr (std::is_same_v<T, uint32_t>) return ArgType::u32;
  else if constexpr (std::is_same_v<T, uint64_t>) return ArgType::u64;
  else if constexpr (std::is_same_v<T, int64_t>) return ArgType::i64;
  else if constexpr (std::is_same_v<T, double>) return ArgType::f64;
  else {
    static_assert(std::is_same_v<T, std::vector<std::string>>, "not an argument type");
    return ArgType::texts;
  }
}

// The name of a type in the printed command table.
std::string_view arg_type_name(ArgType type);

// One argument a command reads: its key, its type and whether it must be present. A row's list
// comes from its body's declared struct (core/declared_args.hpp).
struct Param {
  std::string_view key;
  ArgType type;
  bool required = false;
};

class Args {
 public:
  // `raw` is the JSON text the page sent as arguments. Anything that is not a JSON object makes
  // every decoding fail; commands that take no argument still run.
  Args(std::string command, std::string_view raw);
  static Args from_json(std::string command, Json object);
  // The arguments of a command that declares what it reads, in the order it reads them. Reading
  // a key that is not declared, or with another type, fails with a text naming the fault.
  static Args declared(std::string command, Json object, std::vector<Param> params);

  // Decodes every declared argument in order: the first failure is the command's answer, the
  // same text the command's own reading would give.
  Status check() const;

  const std::string& command() const { return command_; }

  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const;

  template <class T>
  Result<T> required(std::string_view key) const {
    auto v = optional<T>(key);
    if (!v) return fail(v.error());
    if (!v.value()) {
      return fail(error_text(key, "command " + command_ + " missing required key " + std::string(key)));
    }
    return std::move(*v.value());
  }

  std::string error_text(std::string_view key, const std::string& description) const;

 private:
  // The value under key, nullptr when missing or null; sets *bad when the arguments are unusable.
  const Json* lookup(std::string_view key, ArgType type, std::string* bad) const;

  std::string command_;
  Json value_;
  bool is_object_ = false;
  std::optional<std::vector<Param>> declared_;
};

// The supported argument types.
template <> Result<std::optional<std::string>> Args::optional<std::string>(std::string_view) const;
template <> Result<std::optional<bool>> Args::optional<bool>(std::string_view) const;
template <> Result<std::optional<uint32_t>> Args::optional<uint32_t>(std::string_view) const;
template <> Result<std::optional<uint64_t>> Args::optional<uint64_t>(std::string_view) const;
template <> Result<std::optional<int64_t>> Args::optional<int64_t>(std::string_view) const;
template <> Result<std::optional<double>> Args::optional<double>(std::string_view) const;
template <> Result<std::optional<std::vector<std::string>>> Args::optional<std::vector<std::string>>(
    std::string_view) const;

}  // namespace velmora::core

// The shared vocabulary, named from every subsystem without a qualifier.
namespace velmora {
using core::ArgType;
using core::arg_type_of;
using core::arg_type_name;
using core::Param;
using core::Args;
}  // namespace velmora
