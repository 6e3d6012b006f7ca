/*
 * Checks how a request path becomes an embedded file, its decoded bytes and its content type. The
 * fixture compresses small texts with Brotli and lists them in a table; serve then finds an entry,
 * or falls back to /index.html, and returns the decoded body with the key it used and a type. The
 * table refers to strings owned by the fixture, so those must be stored before they are listed and
 * must outlive the table. The last tests call the path decoding and type rules directly, without a
 * table.
 */
#include "core/serving.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace velmora::core::serving;

namespace {

std::string brotli(const std::string& raw) {
  // The encoder writes into a buffer that cannot grow, so it starts at the library's upper bound
  // for this input plus some spare room.
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 64, '\0');
  // Passed in as the room available and overwritten with the number of bytes produced. The resize
  // below relies on that second value to cut off the unused zeros.
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const uint8_t*>(raw.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The explicit length of 16 is needed because the header contains zero bytes. Without it the
// string would stop at the first one and keep only the 8-byte signature.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "pixels";

// A small table laid out like the embedded interface; identical files share one stream.
class ServingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add("/index.html", "<!doctype html><title>shell</title>");
    // Has to stay the second entry, since the test without a shell picks it as assets_[1].
    add("/assets/index-D-RGeboO.js", "console.log(1)");
    add("/assets/index-DMD2nomH.css", "body{margin:0}");
    add("/velmora.png", kPng);
    // Reuses the data pointer and size of the entry just added, so this line must directly follow
    // the one for /velmora.png.
    assets_.push_back({"/favicon.png", assets_.back().data, assets_.back().size});
    add("/about.html", "<p>about</p>");
    add("/docs/index.html", "<p>docs</p>");
    add("/my file.js", "let a");
    add("/caf\xc3\xa9.json", "{}");
    add("/picture.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    add("/disguised.svg", kPng);
    add("/picture.dat", kPng);
  }

  void add(const std::string& key, const std::string& raw) {
    keys_.push_back(key);
    streams_.push_back(brotli(raw));
    // The address is taken from the string already in the deque. A short string may keep its bytes
    // inside the object itself, so pointers into a local one would dangle once it was gone.
    const std::string& s = streams_.back();
    assets_.push_back({keys_.back(), reinterpret_cast<const unsigned char*>(s.data()), s.size()});
  }

  AssetTable table() const { return AssetTable(assets_); }

  static std::string text(const ServedAsset& a) { return std::string(a.body.begin(), a.body.end()); }

  std::deque<std::string> keys_, streams_;  // stable addresses for the table's views
  std::vector<EmbeddedAsset> assets_;
};

TEST_F(ServingTest, ResolvesPathsToEntriesAndTypes) {
  struct Case {
    std::string path, key, type;
  };
  // The key and the type are settled separately. /missing.css falls back to the shell's entry but
  // still gets text/css from the requested path, while /%zz keeps its broken escape, matches
  // nothing and ends as the shell with text/html.
  const std::vector<Case> cases = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/storage", "/index.html", "text/html"},   // a view path reloads the shell
      {"/storage/", "/index.html", "text/html"},  // one trailing slash dropped
      {"/assets/index-DMD2nomH.css", "/assets/index-DMD2nomH.css", "text/css"},
      {"/assets/index-DMD2nomH.css/", "/assets/index-DMD2nomH.css", "text/css"},
      {"/assets/index-D-RGeboO.js", "/assets/index-D-RGeboO.js", "text/javascript"},
      {"/assets/index%2DD-RGeboO.js", "/assets/index-D-RGeboO.js", "text/javascript"},
      {"/my%20file.js", "/my file.js", "text/javascript"},
      {"/caf%C3%A9.json", "/caf\xc3\xa9.json", "application/json"},
      {"/velmora.png", "/velmora.png", "image/png"},
      {"/favicon.png", "/favicon.png", "image/png"},
      {"/about", "/about.html", "text/html"},  // ".html" appended
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/picture.svg", "/picture.svg", "image/svg+xml"},
      {"/disguised.svg", "/disguised.svg", "image/svg+xml"},  // ".svg" beats the signature
      {"/picture.dat", "/picture.dat", "image/png"},           // signature beats the ending
      {"/missing.css", "/index.html", "text/css"},             // type follows the request
      {"/%zz", "/index.html", "text/html"},
      {"//", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    auto served = serve(table(), c.path);
    // Must be an ASSERT, because the next two lines read through the optional.
    ASSERT_TRUE(served.has_value()) << c.path;
    EXPECT_EQ(served->key, c.key) << c.path;
    EXPECT_EQ(served->content_type, c.type) << c.path;
  }
}

TEST_F(ServingTest, ServesDecodedBytesUnchanged) {
  EXPECT_EQ(text(*serve(table(), "/")), "<!doctype html><title>shell</title>");
  EXPECT_EQ(text(*serve(table(), "/assets/index-DMD2nomH.css")), "body{margin:0}");
  auto icon = serve(table(), "/velmora.png");
  auto favicon = serve(table(), "/favicon.png");
  ASSERT_TRUE(icon && favicon);
  EXPECT_EQ(text(*icon), kPng);
  EXPECT_EQ(icon->body, favicon->body);
  // Equal bodies alone could come from two copies, so the stream addresses are compared too. Both
  // temporary tables live until the end of this statement.
  EXPECT_EQ(find_asset(table(), "/favicon.png")->data, find_asset(table(), "/velmora.png")->data);
}

TEST_F(ServingTest, NothingWithoutAShellOrWithADamagedStream) {
  std::vector<EmbeddedAsset> no_shell = {assets_[1]};
  // /storage has no entry of its own and needs the shell, which this table lacks. The script on
  // the next line is found directly and needs no fallback.
  EXPECT_FALSE(serve(AssetTable(no_shell), "/storage").has_value());
  EXPECT_TRUE(serve(AssetTable(no_shell), "/assets/index-D-RGeboO.js").has_value());

  const std::string stream = brotli("body{margin:0}");
  // Half a stream begins correctly but ends too soon. The result must be nothing at all rather
  // than the part decoded so far.
  const std::string cut = stream.substr(0, stream.size() / 2);
  const std::string junk = "not brotli at all";
  std::vector<EmbeddedAsset> damaged = {
      {"/index.html", reinterpret_cast<const unsigned char*>(cut.data()), cut.size()},
      {"/junk.css", reinterpret_cast<const unsigned char*>(junk.data()), junk.size()}};
  EXPECT_FALSE(serve(AssetTable(damaged), "/").has_value());
  EXPECT_FALSE(serve(AssetTable(damaged), "/junk.css").has_value());
}

TEST(ServingRule, PercentDecoding) {
  EXPECT_EQ(percent_decode("/a%20b"), "/a b");
  // Hex digits count in either case, and an encoded slash becomes a real one.
  EXPECT_EQ(percent_decode("/a%2fb%2F"), "/a/b/");
  // A percent sign not followed by two hex digits stays as it is. This one has none after it, "%4"
  // has only one, and in "%g1" the first is not a hex digit.
  EXPECT_EQ(percent_decode("/100%"), "/100%");
  EXPECT_EQ(percent_decode("/%4"), "/%4");
  EXPECT_EQ(percent_decode("/%g1"), "/%g1");
  EXPECT_EQ(percent_decode("/%FF"), "/\xef\xbf\xbd");  // invalid UTF-8 becomes U+FFFD
  // The two bytes form one character only together, so the check for valid UTF-8 has to come after
  // the decoding and not byte by byte.
  EXPECT_EQ(percent_decode("/%C3%A9"), "/\xc3\xa9");
}

TEST(ServingRule, TypeFromEnding) {
  // The match is case-sensitive and looks at the end of the path: "a.CSS" and "dir.css/x" both get
  // text/html, the answer for unknown or missing endings.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.css", "text/css"}, {"a.less", "text/css"}, {"a.sass", "text/css"}, {"a.styl", "text/css"},
      {"a.html", "text/html"}, {"a.js", "text/javascript"}, {"a.mjs", "text/javascript"},
      {"a.json", "application/json"}, {"a.svg", "image/svg+xml"}, {"a.ico", "image/vnd.microsoft.icon"},
      {"a.txt", "text/html"}, {"storage", "text/html"}, {"a.CSS", "text/html"}, {"dir.css/x", "text/html"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(type_from_ending(path), type) << path;
}

TEST(ServingRule, TypeFromSignature) {
  auto bytes = [](const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
  };
  EXPECT_EQ(type_from_signature(bytes(kPng)), "image/png");
  EXPECT_EQ(type_from_signature(bytes("\xff\xd8\xff\xe0rest")), "image/jpeg");
  EXPECT_EQ(type_from_signature(bytes("GIF89a...")), "image/gif");
  // The length is given because of the zero bytes in the size field. "RIFF" alone names only a
  // container; the "WEBP" at offset 8 makes it an image.
  EXPECT_EQ(type_from_signature(bytes(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16))), "image/webp");
  EXPECT_EQ(type_from_signature(bytes(std::string("\0asm\1\0\0\0", 8))), "application/wasm");
  EXPECT_EQ(type_from_signature(bytes("wOF2....")), "font/woff2");
  // Text of the interface carries no signature, so its ending decides.
  for (const char* plain : {"body{margin:0}", "export function a(){}", "<!doctype html>", "{}", "", "\xff"})
    EXPECT_FALSE(type_from_signature(bytes(plain)).has_value()) << plain;
  // Together these two lines fix the order of the rules: the ending decides when no signature is
  // found, and a PNG signature wins over ".css".
  EXPECT_EQ(content_type(bytes("body{}"), "a.css"), "text/css");
  EXPECT_EQ(content_type(bytes(kPng), "a.css"), "image/png");
}

}  // namespace
