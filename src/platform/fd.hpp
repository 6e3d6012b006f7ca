#pragma once
// The one owning file descriptor of the program, and the process's descriptor limit.
#include <utility>

namespace velmora::platform {

// Owns one descriptor and closes it on destruction; move-only. A moved-from or reset object
// holds -1. Closing keeps errno as it was, so a failure's errno can still be read after an
// early return has closed what was open.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(std::exchange(o.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the held descriptor (unless it is `fd` itself) and holds `fd`.
  void reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

// Raises the soft limit on open descriptors to the hard limit: walks of large trees keep many
// directories open at once. Failure leaves the limit as it was.
void raise_open_file_limit();

}  // namespace velmora::platform
