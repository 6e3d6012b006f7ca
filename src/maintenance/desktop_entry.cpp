/*
 * Turns the text of a desktop entry into a DesktopEntry and supplies the white space and key
 * helpers used for it. Everything rests on decode_at and is_space, which look at whole code
 * points, so trimming never cuts a UTF-8 sequence in half. The helpers return views into the
 * caller's text, which must outlive them; parse_desktop_entry copies what it keeps.
 */
#include "maintenance/desktop_entry.hpp"

#include "platform/text.hpp"

namespace velmora::maintenance::desktop_entry {
namespace {

// Unicode White_Space code points.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at s[i] (valid UTF-8 assumed); sets its byte length.
char32_t decode_at(std::string_view s, size_t i, size_t* len) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and fail
  // the comparisons below.
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    *len = 1;
    return c;
  }
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  // A sequence cut off by the end of the text counts as one byte of U+FFFD, which is not white
  // space, so the callers stay in bounds and still advance.
  if (i + n > s.size()) {
    *len = 1;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte. For E3 80 80, n is 3 and the mask 0x0F,
  // leaving 3; two shifts by six bits give 0x3000, the ideographic space.
  char32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
  *len = n;
  return cp;
}

}  // namespace

size_t leading_space(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t len = 1;
    if (!is_space(decode_at(s, i, &len))) break;
    i += len;
  }
  return i;
}

std::string_view trim_space(std::string_view s) {
  s.remove_prefix(leading_space(s));
  while (!s.empty()) {
    // Walks back over continuation bytes (10xxxxxx) to the lead byte, so that the last code point
    // is decoded and removed whole.
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t len = 1;
    if (!is_space(decode_at(s, start, &len))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    i += leading_space(s.substr(i));
    size_t start = i;
    while (i < s.size()) {
      size_t len = 1;
      if (is_space(decode_at(s, i, &len))) break;
      i += len;
    }
    // Trailing white space leaves start at the end of the text, which must not yield an empty
    // word.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

std::string_view strip_key(std::string_view line, std::string_view key) {
  // Every line starts with an empty key, so the loop below would never end.
  if (key.empty()) return line;
  while (line.starts_with(key)) line.remove_prefix(key.size());
  return line;
}

std::optional<DesktopEntry> parse_desktop_entry(std::string_view content) {
  DesktopEntry entry;
  bool in_entry_group = false;
  bool hidden = false;

  // First occurrence wins, even when empty.
  auto take_first = [](std::optional<std::string>& field, std::string_view value) {
    if (!field) field = std::string(value);
  };

  for (const std::string& raw : platform::text::split_lines(content)) {
    std::string_view line = trim_space(raw);
    if (line.empty()) continue;
    if (line == "[Desktop Entry]") {
      in_entry_group = true;
      continue;
    }
    // The entry group's own header was handled above, so repeating it does not stop the reading.
    // Another group placed before it does, which leaves the name empty and discards the file.
    if (line.front() == '[') break;
    if (!in_entry_group) continue;

    if (line.starts_with("Type=")) {
      // An entry with no Type line at all is accepted.
      if (strip_key(line, "Type=") != "Application") return std::nullopt;
    } else if (line.starts_with("Name=")) {
      if (entry.name.empty()) entry.name = std::string(strip_key(line, "Name="));
    } else if (line.starts_with("GenericName=")) {
      take_first(entry.generic_name, strip_key(line, "GenericName="));
    } else if (line.starts_with("Comment=")) {
      take_first(entry.comment, strip_key(line, "Comment="));
    } else if (line.starts_with("Exec=")) {
      take_first(entry.exec, strip_key(line, "Exec="));
    } else if (line.starts_with("Icon=")) {
      take_first(entry.icon, strip_key(line, "Icon="));
    } else if (line.starts_with("NoDisplay=true")) {
      // Only noted here; no later line can clear it, and the entry is dropped after the loop.
      hidden = true;
    } else if (line.starts_with("Categories=")) {
      entry.categories.clear();
      std::string_view value = strip_key(line, "Categories=");
      size_t start = 0;
      // Empty pieces are skipped: "A;;B;" gives A and B. The last pass starts at 5, the length,
      // adds nothing and sets start to 6, which ends the loop.
      while (start <= value.size()) {
        size_t semi = value.find(';', start);
        if (semi == std::string_view::npos) semi = value.size();
        if (semi > start) entry.categories.emplace_back(value.substr(start, semi - start));
        start = semi + 1;
      }
    }
  }

  if (entry.name.empty() || hidden) return std::nullopt;
  return entry;
}

}  // namespace velmora::maintenance::desktop_entry
