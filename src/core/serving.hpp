#pragma once
// The embedded interface: a table of Brotli-compressed files keyed by URL path, and the rule that
// answers a request path from it (fallbacks to the page shell, content type by signature, then by
// ending). Pure logic, so it is tested without a display.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::core::serving {

// One embedded file. Identical files share the same `data` pointer.
struct EmbeddedAsset {
  std::string_view key;  // a URL path starting with "/"
  const unsigned char* data;
  std::size_t size;  // compressed size
};

using AssetTable = std::span<const EmbeddedAsset>;

const EmbeddedAsset* find_asset(AssetTable table, std::string_view key);

// The decoded bytes of a Brotli stream, or nothing when the stream is damaged.
std::optional<std::vector<std::uint8_t>> brotli_decode(const unsigned char* data, std::size_t size);

// Percent-decodes a URL path; sequences that are not %XX stay as written, and bytes that do not
// form valid UTF-8 become U+FFFD.
std::string percent_decode(std::string_view path);

// The type a recognisable file signature gives, or nothing.
std::optional<std::string_view> type_from_signature(std::span<const std::uint8_t> bytes);
// The type the ending after the last dot gives; "text/html" when nothing matches.
std::string_view type_from_ending(std::string_view path);
// Signature first (unless the path ends in ".svg", or the signature says plain text), then ending.
std::string_view content_type(std::span<const std::uint8_t> bytes, std::string_view path);

struct ServedAsset {
  std::string key;  // the table entry that answered
  std::vector<std::uint8_t> body;
  std::string content_type;
};

// Answers a request path: drop one trailing "/", percent-decode, empty means "index.html", then
// the key itself, key + ".html", key + "/index.html" and finally "/index.html". Nothing when no
// entry answers or the stored stream cannot be decoded.
std::optional<ServedAsset> serve(AssetTable table, std::string_view request_path);

}  // namespace velmora::core::serving
