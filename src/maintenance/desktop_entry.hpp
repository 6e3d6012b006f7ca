#pragma once
// Reading freedesktop.org desktop entry files: the launcher rules of the installed-applications
// list, and the text rules that the autostart entries share with it. The files themselves are
// read through platform/regular_file.hpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::maintenance::desktop_entry {

// Leading and trailing Unicode white space removed (input must be valid UTF-8).
std::string_view trim_space(std::string_view s);

// Length of the Unicode white space at the start of `s`.
size_t leading_space(std::string_view s);

// Words separated by runs of Unicode white space (input must be valid UTF-8).
std::vector<std::string_view> split_whitespace(std::string_view s);

// The rest of `line` once every leading repetition of `key` is removed ("Name=Name=x" gives "x").
std::string_view strip_key(std::string_view line, std::string_view key);

// What a launcher entry provides; unset keys stay unset, keys given empty are empty text.
struct DesktopEntry {
  std::string name;
  std::optional<std::string> generic_name;
  std::optional<std::string> comment;
  std::optional<std::string> exec;
  std::optional<std::string> icon;
  std::vector<std::string> categories;
};

// The launcher rules: only the "[Desktop Entry]" group is read and any other group header ends
// the reading; the first non-empty Name wins, the first GenericName / Comment / Exec / Icon wins
// even when empty, the last Categories list wins; a Type other than "Application", an empty name
// or NoDisplay=true discards the entry. `content` must be valid UTF-8.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view content);

}  // namespace velmora::maintenance::desktop_entry
