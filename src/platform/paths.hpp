#pragma once
// Path texts taken apart and put together, without touching the file system. Paths are raw
// bytes (no encoding assumed); only '/' separates.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// `dir` and `name` with one slash between them; none is added when `dir` already ends in one
// ("/" + "a" = "/a"), and an empty `dir` gives `name` unchanged, so a relative path stays
// relative. Every folder the program joins onto is a walk root, a listed directory or a folder
// from HOME/XDG, none of which is ever empty, so no caller relies on "" + "a" = "/a".
std::string join_path(std::string_view dir, std::string_view name);

// The last component that is not empty or "."; the whole text when there is none ("/", ".",
// "") or when it is "..", which names no entry of its own ("/a/.." gives "/a/..").
std::string last_component(std::string_view path);

// The parent with the path tidied: empty and "." components dropped (a leading "." of a
// relative path kept), the last one removed. None for "/" and "" (no component); the empty text
// for a single relative name ("docs").
std::optional<std::string> parent_path(std::string_view path);

// The parent as written: the text before the last slash, trailing slashes of the path and of
// that text dropped ("/a/./b" gives "/a/.", "x//y" gives "x"). None for "/" and ""; the empty
// text for a single relative name. A scan reports folders as the user wrote the target.
std::optional<std::string> parent_prefix(std::string_view path);

// The names between the slashes, empty ones dropped ("/a//b/" gives "a", "b"); "." and ".."
// are kept, for a walk to take on the real tree.
std::vector<std::string> split_names(std::string_view path);

// Whether `path` lies strictly below `dir`, compared as text by whole components ("/a/b" is
// below "/a", "/ab" is not, "/a" is not below itself).
bool is_below(std::string_view path, std::string_view dir);

}  // namespace velmora::platform
