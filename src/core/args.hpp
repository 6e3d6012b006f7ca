#pragma once
// Decoding of one call's arguments by key. The page sends one JSON object with camelCase keys;
// a missing key or null means "absent", keys nobody asks for are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace velmora {

class Args {
 public:
  // `raw` is the JSON text the page sent as arguments. Anything that is not a JSON object makes
  // every decoding fail; commands that take no argument still run.
  Args(std::string command, std::string_view raw);
  static Args from_json(std::string command, Json object);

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
  const Json* lookup(std::string_view key, std::string* bad) const;

  std::string command_;
  Json value_;
  bool is_object_ = false;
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

}  // namespace velmora
