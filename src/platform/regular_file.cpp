#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd.hpp"

namespace velmora::regular_file {
namespace {

Failure system_error(int err) { return fail(std::strerror(err)); }

std::string too_large(size_t cap) {
  if (cap == kMaxBytes) return "File is larger than 1 MiB";
  return "File is larger than " + std::to_string(cap) + " bytes";
}

}  // namespace

Result<Contents> read(int dir_fd, const std::string& name, size_t cap) {
  if (name.empty() || name.find('\0') != std::string::npos) return system_error(ENOENT);
  // Judged before anything is opened: opening a device node can have effects of its own, and a
  // FIFO would wait for a writer.
  struct stat seen {};
  if (fstatat(dir_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return system_error(errno);
  if (!S_ISREG(seen.st_mode)) return fail("Not a regular file");
  if (static_cast<uint64_t>(seen.st_size) > cap) return fail(too_large(cap));

  // The name may have been swapped since: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO
  // from holding us, and the identity check refuses anything but the file judged above.
  platform::UniqueFd fd(openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP) return fail("Not a regular file");
    return system_error(errno);
  }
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

}  // namespace velmora::regular_file
