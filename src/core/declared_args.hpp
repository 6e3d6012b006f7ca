#pragma once
// A command's arguments, declared once. A command that takes arguments takes a plain struct, one
// field per argument, and its .cpp names the fields once, in the order they are decoded:
//
//   struct FindDuplicatesArgs {
//     std::optional<std::string> target_path;
//     std::optional<uint64_t> min_size_bytes;
//   };
//   VELMORA_ARGS(FindDuplicatesArgs, target_path, min_size_bytes)
//
// Both the row's argument list (key, type, required: what the command table shows) and the value
// the body receives come from that one declaration. The rules:
//   - The page's key is the field's name in camelCase: `min_size_bytes` arrives as "minSizeBytes".
//   - A std::optional field may be missing or null; any other field must be sent.
//   - Field types are those Args decodes: std::string, bool, uint32_t, uint64_t, int64_t, double
//     and std::vector<std::string>.
//   - The fields are decoded in the macro's order and the first failure is the answer.
//   - Keys the struct does not name are ignored.
//   - A field the macro leaves out, or names twice, does not compile: the body could otherwise
//     read a field nothing ever fills.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/args.hpp"
#include "platform/json.hpp"

namespace velmora::core {

namespace args_detail {

// The type a field is decoded as: itself, or what its std::optional holds.
template <class Field>
struct decoded {
  using type = Field;
};
template <class T>
struct decoded<std::optional<T>> {
  using type = T;
};
template <class Field>
inline constexpr bool is_optional = !std::is_same_v<typename decoded<Field>::type, Field>;

// A field's name turned into its key at compile time; the key lives as long as the program.
template <std::size_t N>
struct CamelKey {
  char text[N] = {};
  std::size_t size = 0;
  constexpr CamelKey(const char (&field)[N]) {
    bool upper = false;
    for (std::size_t i = 0; i + 1 < N; ++i) {
      const char c = field[i];
      if (c == '_') {
        upper = true;
        continue;
      }
      text[size++] = upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
  }
};

template <CamelKey Key>
constexpr std::string_view wire_key() {
  return {Key.text, Key.size};
}

// Stands for any field's value: a struct that can be brace-initialised from n of these has at
// least n fields.
struct AnyValue {
  template <class U>
  operator U() const;
};

template <class T, std::size_t... I>
constexpr bool initialised_by(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), AnyValue{})...}; };
}

template <class T, std::size_t N = 0>
constexpr std::size_t field_count() {
  if constexpr (N < 32 && initialised_by<T>(std::make_index_sequence<N + 1>())) return field_count<T, N + 1>();
  else return N;
}

template <class T>
constexpr std::size_t named_count() {
  std::size_t n = 0;
  velmora_arg_fields(std::type_identity<T>{}, [&n](std::string_view, auto) { ++n; });
  return n;
}

template <class T>
constexpr bool names_every_field() {
  if constexpr (!std::is_aggregate_v<T>) {
    return false;
  } else {
    std::array<std::string_view, named_count<T>()> keys{};
    std::size_t n = 0;
    velmora_arg_fields(std::type_identity<T>{}, [&](std::string_view key, auto) { keys[n++] = key; });
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b)
        if (keys[a] == keys[b]) return false;
    return n == field_count<T>();
  }
}

}  // namespace args_detail

// The row's argument list of a declared struct, in decoding order.
template <class T>
std::vector<Param> params_of() {
  std::vector<Param> params;
  velmora_arg_fields(std::type_identity<T>{}, [&params](std::string_view key, auto member) {
    using Field = std::remove_cvref_t<decltype(std::declval<T&>().*member)>;
    params.push_back({key, arg_type_of<typename args_detail::decoded<Field>::type>(),
                      !args_detail::is_optional<Field>});
  });
  return params;
}

// The struct decoded from one call's arguments, or the first field's failure text.
template <class T>
Result<T> decode_args(const Args& args) {
  T out{};
  std::optional<std::string> failure;
  velmora_arg_fields(std::type_identity<T>{}, [&](std::string_view key, auto member) {
    if (failure) return;
    using Field = std::remove_cvref_t<decltype(out.*member)>;
    auto read = [&](auto decoded) {
      if (decoded) out.*member = std::move(*decoded);
      else failure = decoded.error();
    };
    using Decoded = typename args_detail::decoded<Field>::type;
    if constexpr (args_detail::is_optional<Field>) read(args.optional<Decoded>(key));
    else read(args.required<Decoded>(key));
  });
  if (failure) return fail(std::move(*failure));
  return out;
}

}  // namespace velmora::core

// The shared vocabulary, named from every subsystem without a qualifier.
namespace velmora {
using core::params_of;
using core::decode_args;
}  // namespace velmora

#define VELMORA_ARG_FIELD(field) velmora_visit(::velmora::core::args_detail::wire_key<#field>(), &VelmoraArgs::field);

// Defines how the struct's fields are visited (found by argument-dependent lookup beside the
// struct) and checks at compile time that every field is named once.
#define VELMORA_ARGS(Type, ...)                                                                          \
  template <class Visit>                                                                                 \
  constexpr void velmora_arg_fields(::std::type_identity<Type>, Visit&& velmora_visit) {                  \
    using VelmoraArgs = Type;                                                                            \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(VELMORA_ARG_FIELD, __VA_ARGS__))                            \
  }                                                                                                      \
  static_assert(::velmora::core::args_detail::names_every_field<Type>(),                                 \
                "VELMORA_ARGS(" #Type ", ...) must name every field of the struct, each once, and nothing else")
