/*
 * Closes and replaces owned descriptors, and lifts the process's soft descriptor limit.
 */
#include "platform/fd.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

void UniqueFd::reset(int fd) noexcept {
  // Without this, resetting to the number already held would close it and then keep the dead
  // number.
  if (fd_ == fd) return;
  if (fd_ >= 0) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

void raise_open_file_limit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace velmora::platform
