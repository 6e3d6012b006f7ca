/*
 * Turns a request path into a decompressed body and its content type. serve() drives the rest: it
 * normalises the path through percent_decode, probes the table with find_asset, unpacks the first
 * entry found with brotli_decode and lets content_type judge the decoded bytes together with the
 * path. No state is kept between calls. Pointers from find_asset lead into the caller's table,
 * which must outlive them.
 */
#include "core/serving.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "platform/text.hpp"

namespace velmora::core::serving {

// Linear scan with an exact comparison; if a key occurs twice, the earlier entry answers.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view key) {
  for (const EmbeddedAsset& asset : table)
    if (asset.key == key) return &asset;
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> brotli_decode(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  const std::uint8_t* next_in = data;
  std::size_t avail_in = size;
  // Starting from NEEDS_MORE_OUTPUT gets the loop its first round. The whole input is offered at
  // once, so a full chunk is the one reason to go round again.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = chunk.data();
    std::size_t avail_out = chunk.size();
    // The decoder advances next_in and lowers avail_in, so both live outside the loop, while the
    // output pair is reset each round.
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // next_out now stands just past the last byte written, so a partly filled chunk adds only its
    // used part.
    out.insert(out.end(), chunk.data(), next_out);
  }
  BrotliDecoderDestroyInstance(state);
  // A stream that stops early (NEEDS_MORE_INPUT) is as damaged as one that fails outright.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view magic) {
  // Checked first, so that the comparison below cannot read past the end of a short file.
  if (bytes.size() < offset + magic.size()) return false;
  // Without the cast a signed char such as '\x89' would compare as negative and never equal the
  // byte 0x89.
  return std::equal(magic.begin(), magic.end(), bytes.begin() + offset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The magic strings are sv literals because some contain zero bytes: built from a plain char
// pointer, the icon's would be empty and match every file.
struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Only signatures long and distinctive enough that no text file starts with them.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"sv},
    Signature{0, "GIF87a"sv, "image/gif"sv},
    Signature{0, "GIF89a"sv, "image/gif"sv},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Signature{0, "%PDF-"sv, "application/pdf"sv},
    Signature{0, "\x00" "asm"sv, "application/wasm"sv},
    Signature{0, "wOFF"sv, "font/woff"sv},
    Signature{0, "wOF2"sv, "font/woff2"sv},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"sv},
    Signature{0, "OTTO"sv, "font/otf"sv},
    Signature{0, "PK\x03\x04"sv, "application/zip"sv},
    Signature{0, "\x1f\x8b\x08"sv, "application/gzip"sv},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/webm"sv},
    Signature{0, "OggS"sv, "audio/ogg"sv},
    Signature{0, "ID3"sv, "audio/mpeg"sv},
    Signature{4, "ftypavif"sv, "image/avif"sv},
    Signature{4, "ftypisom"sv, "video/mp4"sv},
    Signature{4, "ftypmp42"sv, "video/mp4"sv},
};

}  // namespace

std::string percent_decode(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both digits must lie inside the path, so a trailing "%4" is copied as written.
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex_value(path[i + 1]);
      int lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        // With the loop's own step this passes the whole escape. Decoded text is not scanned
        // again: "%2541" becomes "%41", not "A".
        i += 2;
        continue;
      }
    }
    bytes.push_back(path[i]);
  }
  // Checked only once all bytes are gathered, since one character may span several escapes, as
  // "%C3%A9" does.
  return platform::text::lossy_utf8(bytes);
}

std::optional<std::string_view> type_from_signature(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return "image/webp";
  if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WAVE")) return "audio/wav";
  for (const Signature& s : kSignatures)
    if (starts_with(bytes, s.offset, s.magic)) return s.type;
  return std::nullopt;
}

std::string_view type_from_ending(std::string_view path) {
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  std::string_view ending = path.substr(dot + 1);
  if (ending == "css" || ending == "less" || ending == "sass" || ending == "styl") return "text/css";
  if (ending == "html") return "text/html";
  if (ending == "js" || ending == "mjs") return "text/javascript";
  if (ending == "json") return "application/json";
  if (ending == "svg") return "image/svg+xml";
  if (ending == "ico") return "image/vnd.microsoft.icon";
  return "text/html";
}

std::string_view content_type(std::span<const std::uint8_t> bytes, std::string_view path) {
  if (!path.ends_with(".svg")) {
    auto by_signature = type_from_signature(bytes);
    if (by_signature && *by_signature != "text/plain") return *by_signature;
  }
  return type_from_ending(path);
}

std::optional<ServedAsset> serve(AssetTable table, std::string_view request_path) {
  std::string_view trimmed = request_path;
  // Done before decoding, so an encoded slash at the end ("%2F") is kept.
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);
  const std::string key = "/" + path;

  const EmbeddedAsset* asset = nullptr;
  // For "/about" this tries "/about", "/about.html", "/about/index.html", then the shell, so an
  // unknown path still gets a page.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    asset = find_asset(table, candidate);
    if (asset) break;
  }
  if (!asset) return std::nullopt;

  auto body = brotli_decode(asset->data, asset->size);
  // A damaged entry ends the request; later candidates are not tried.
  if (!body) return std::nullopt;
  ServedAsset served;
  served.key = std::string(asset->key);
  // Judged by the requested path, not the key that answered, and before the body is moved away
  // below.
  served.content_type = std::string(content_type(*body, path));
  served.body = std::move(*body);
  return served;
}

}  // namespace velmora::core::serving
