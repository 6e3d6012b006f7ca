#pragma once
// Reading the small text files other programs leave for us (desktop entries, autostart entries,
// trash records). Anyone who can write the folder can put a link, a FIFO or a device node under
// such a name, so only a regular file is ever read: the name's own (read), or the one a link at
// the name leads to (read_through).
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/result.hpp"

namespace velmora::platform::regular_file {

// These files are a few hundred bytes; anything larger is not one we want to hold in memory.
inline constexpr size_t kMaxBytes = 1 << 20;

struct Contents {
  std::string bytes;    // raw, not yet checked for UTF-8
  struct stat info {};  // of the file that was read
  bool linked = false;  // the name was a symbolic link and its target was read (read_through only)
};

// Reads `name` relative to `dir_fd` (AT_FDCWD for a plain path). The last component is never
// followed: it is looked at without opening it first, and only a regular file of at most
// `cap` bytes is then opened (O_NOFOLLOW, non-blocking) and read, after checking that the
// descriptor is the very file that was looked at. Fails with the system's error text or a short
// reason ("Not a regular file", "File is larger than 1 MiB", "File changed while being read").
Result<Contents> read(int dir_fd, const std::string& name, size_t cap = kMaxBytes);

// As read(), but a link at `name` is followed: desktop and autostart entries are links as often
// as not (every Flatpak export is one; dotfiles managers link entries into place). The target is
// judged before it is opened, opened non-blocking, and read only when its descriptor shows the
// regular file of at most `cap` bytes that was judged, so no device node or FIFO is ever read.
// `info` is the target's.
Result<Contents> read_through(int dir_fd, const std::string& name, size_t cap = kMaxBytes);

// The text a symbolic link at `name` holds, unresolved; nothing when `name` is not a link.
std::optional<std::string> link_text(int dir_fd, const std::string& name);

}  // namespace velmora::platform::regular_file
