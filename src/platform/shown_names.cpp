/*
 * Turns a path as the page shows it back into the path on disk. spelled_out walks the components
 * from the root or the current directory, holding a descriptor of the directory reached so far. A
 * component with U+FFFD goes through find, which compares it with the shown form of each entry
 * there. The real name then extends the result and opens the next directory.
 */
#include "platform/shown_names.hpp"

#include <fcntl.h>

#include <vector>

#include "platform/directory.hpp"
#include "platform/fd.hpp"
#include "platform/text.hpp"

namespace velmora::platform::shown_names {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
}

bool holds_replacement(std::string_view text) { return text.find(kReplacement) != std::string_view::npos; }

Lookup find(int dir, std::string_view shown) {
  Lookup out;
  // Opening "." anew gives a readable descriptor even when `dir` is O_PATH, which cannot list
  // entries itself.
  Directory listing(UniqueFd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  std::string_view name;
  unsigned char type;
  while (listing.next(name, type)) {
    // A valid name is shown as it is; only the others need their shown text made.
    const bool shown_so = name == shown || (!text::is_valid_utf8(name) && text::lossy_utf8(name) == shown);
    if (!shown_so) continue;
    // A second match settles the answer, so the scan stops and the first name is dropped.
    if (out.match == Lookup::Match::one) {
      out.match = Lookup::Match::several;
      out.name.clear();
      return out;
    }
    out.match = Lookup::Match::one;
    out.name = std::string(name);
  }
  return out;
}

std::string several_text(const std::string& path) { return "'" + text::lossy_utf8(path) + "' names more than one entry"; }

Result<std::string> spelled_out(const std::string& path) {
  if (!holds_replacement(path)) return path;
  // A path that got here holds U+FFFD, so it is not empty and front() and back() are valid.
  const bool absolute = path.front() == '/';
  UniqueFd dir(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));

  std::vector<std::string_view> parts;
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(std::string_view(path).substr(start, end - start));
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string real(parts[i]);
    if (dir.valid() && holds_replacement(real)) {
      Lookup found = find(dir.get(), real);
      if (found.match == Lookup::Match::several) return fail(several_text(path));
      if (found.match == Lookup::Match::one) real = std::move(found.name);
    }
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(real);
    // Past a component that cannot be entered the rest stays as written: the caller's own
    // call then says what is wrong with it.
    if (dir.valid() && i + 1 < parts.size()) dir.reset(openat(dir.get(), real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  // Splitting dropped the final slash; it is put back because it makes the system require a
  // directory.
  if (path.back() == '/' && out.back() != '/') out.push_back('/');
  return out;
}

}  // namespace velmora::platform::shown_names
