// The rule that answers a page request from the embedded table: whatever the request path, the
// answer is an entry of the table with that entry's own bytes (never a file outside the table,
// never a damaged body), or nothing; percent-decoding always gives valid UTF-8.
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/serving.hpp"
#include "fuzz_support.hpp"

using namespace velmora;
namespace serving = velmora::core::serving;

namespace {

struct Table {
  std::deque<std::string> keys, raws, streams;
  std::vector<serving::EmbeddedAsset> assets;

  void add(const std::string& key, const std::string& raw) {
    std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 64, '\0');
    size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                          reinterpret_cast<const uint8_t*>(raw.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    keys.push_back(key);
    raws.push_back(raw);
    streams.push_back(std::move(out));
    assets.push_back({keys.back(), reinterpret_cast<const unsigned char*>(streams.back().data()),
                      streams.back().size()});
  }
};

const Table& table() {
  static const Table* t = [] {
    auto* t = new Table;
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "pixels";
    t->add("/index.html", "<!doctype html><title>shell</title>");
    t->add("/assets/index-D-RGeboO.js", "console.log(1)");
    t->add("/assets/index-DMD2nomH.css", "body{margin:0}");
    t->add("/velmora.png", png);
    t->add("/favicon.png", png);
    t->add("/docs/index.html", "<p>docs</p>");
    t->add("/about.html", "<p>about</p>");
    t->add("/caf\xc3\xa9.json", "{}");
    t->add("/picture.svg", "<svg/>");
    return t;
  }();
  return *t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  const Table& t = table();

  VELMORA_FUZZ_CHECK(platform::text::is_valid_utf8(serving::percent_decode(request)));

  auto served = serving::serve(serving::AssetTable(t.assets), request);
  // "/index.html" is always there, so every request is answered.
  VELMORA_FUZZ_CHECK(served.has_value());
  bool found = false;
  for (size_t i = 0; i < t.keys.size(); ++i) {
    if (t.keys[i] != served->key) continue;
    found = true;
    VELMORA_FUZZ_CHECK(std::string(served->body.begin(), served->body.end()) == t.raws[i]);
  }
  VELMORA_FUZZ_CHECK(found);
  VELMORA_FUZZ_CHECK(!served->content_type.empty());

  // Damaged or foreign streams are refused or decoded, never read past their end. Small inputs
  // only: a few bytes of Brotli can stand for many megabytes, and the table holds our own files.
  if (size <= 256) (void)serving::brotli_decode(data, size);
  (void)serving::content_type(std::span<const uint8_t>(data, size), request);
  return 0;
}
