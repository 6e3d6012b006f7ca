#pragma once
// The plain, one-level view of a directory that the cleanup catalogue and the trash use: names
// as the listing yields them and paths built from them.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// `dir` joined with `name` by storage::walker::join_path, the one joining rule of the program (no doubled
// slash when `dir` already ends in one).
std::string child_path(const std::string& dir, std::string_view name);

// Direct entries of `dir` in the order the listing yields them, "." and ".." left out; empty
// when the directory cannot be listed.
std::vector<std::string> list_child_names(const std::string& dir);

}  // namespace velmora::platform
