#pragma once
// Names that are not valid UTF-8 reach the page with U+FFFD in place of their bad bytes, and the
// page sends that text back to act on them. A path component holding U+FFFD is therefore looked
// up by the text every entry of its directory is shown as: the one entry shown that way is the
// object. When two entries are shown alike (a\xff and a real a\uFFFD), the text cannot tell
// which one the user saw, so it is refused rather than guessed, even when one of them bears
// the text exactly.
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace velmora::platform::shown_names {

// Whether `text` holds U+FFFD, the mark of a name shown other than it is.
bool holds_replacement(std::string_view text);

struct Lookup {
  enum class Match { none, one, several };
  Match match = Match::none;
  std::string name;  // the entry's real name when there is exactly one
};

// The entries of the directory `dir` (any descriptor of it, O_PATH included) that are shown as
// `shown`. A directory that cannot be read has none.
Lookup find(int dir, std::string_view shown);

// The refusal when a path's text fits several entries.
std::string several_text(const std::string& path);

// For the commands that hand a path text on (listing, open, reveal): the path with each
// component that holds U+FFFD replaced by the one entry it names, links followed as the system
// follows them; a component that names nothing stays as it is, so the caller reports it missing
// in its own words. The path itself when it holds no U+FFFD.
Result<std::string> spelled_out(const std::string& path);

}  // namespace velmora::platform::shown_names
