#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd.hpp"

namespace velmora::platform::regular_file {
namespace {

Failure system_error(int err) { return fail(std::strerror(err)); }

std::string too_large(size_t cap) {
  if (cap == kMaxBytes) return "File is larger than 1 MiB";
  return "File is larger than " + std::to_string(cap) + " bytes";
}

// Reads the open file `fd` if it is the regular file `seen` described, never past `cap`.
Result<Contents> read_judged(platform::UniqueFd fd, const struct stat& seen, size_t cap) {
  Contents file;
  if (fstat(fd.get(), &file.info) != 0) return system_error(errno);
  if (!S_ISREG(file.info.st_mode) || file.info.st_dev != seen.st_dev || file.info.st_ino != seen.st_ino) {
    return fail("File changed while being read");
  }

  // The size may change under us; read until end of file, never past the cap.
  file.bytes.resize(cap + 1);
  size_t used = 0;
  while (used < file.bytes.size()) {
    ssize_t n = ::read(fd.get(), file.bytes.data() + used, file.bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > cap) return fail(too_large(cap));
  file.bytes.resize(used);
  return file;
}

// What may be opened at all: a regular file within the cap.
std::optional<Failure> refuse_unless_small_regular(const struct stat& seen, size_t cap) {
  if (!S_ISREG(seen.st_mode)) return fail("Not a regular file");
  if (static_cast<uint64_t>(seen.st_size) > cap) return fail(too_large(cap));
  return std::nullopt;
}

bool bad_name(const std::string& name) { return name.empty() || name.find('\0') != std::string::npos; }

}  // namespace

Result<Contents> read(int dir_fd, const std::string& name, size_t cap) {
  if (bad_name(name)) return system_error(ENOENT);
  // Judged before anything is opened: opening a device node can have effects of its own, and a
  // FIFO would wait for a writer.
  struct stat seen {};
  if (fstatat(dir_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return system_error(errno);
  if (auto refused = refuse_unless_small_regular(seen, cap)) return *refused;

  // The name may have been swapped since: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO
  // from holding us, and the identity check refuses anything but the file judged above.
  platform::UniqueFd fd(openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP) return fail("Not a regular file");
    return system_error(errno);
  }
  return read_judged(std::move(fd), seen, cap);
}

Result<Contents> read_through(int dir_fd, const std::string& name, size_t cap) {
  if (bad_name(name)) return system_error(ENOENT);
  struct stat own {};
  if (fstatat(dir_fd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return system_error(errno);
  const bool linked = S_ISLNK(own.st_mode);
  struct stat seen = own;
  if (linked && fstatat(dir_fd, name.c_str(), &seen, 0) != 0) return system_error(errno);
  if (auto refused = refuse_unless_small_regular(seen, cap)) return *refused;

  // Between the look and the open the link may be pointed elsewhere: O_NONBLOCK keeps whatever
  // is opened then from holding us, and the identity check keeps it from being read.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (linked ? 0 : O_NOFOLLOW);
  platform::UniqueFd fd(openat(dir_fd, name.c_str(), flags));
  if (fd.get() < 0) {
    if (errno == ELOOP && !linked) return fail("File changed while being read");
    return system_error(errno);
  }
  auto file = read_judged(std::move(fd), seen, cap);
  if (file) file->linked = linked;
  return file;
}

std::optional<std::string> link_text(int dir_fd, const std::string& name) {
  if (bad_name(name)) return std::nullopt;
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = readlinkat(dir_fd, name.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace velmora::platform::regular_file
