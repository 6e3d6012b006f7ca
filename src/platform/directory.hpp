#pragma once
// Reading the entries of a directory: the one place in the program that parses getdents64
// records. DirReader is the hot-path form (a caller-owned descriptor and buffer, nothing
// allocated per entry: walks reuse one buffer per thread); Directory owns its descriptor and
// buffer for one-level listings.
#include <dirent.h>
#include <errno.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.hpp"

namespace velmora::platform {

// Reads the entries of one open directory with getdents64, in the order the file system returns
// them, "." and ".." left out. The descriptor and the buffer stay the caller's.
class DirReader {
 public:
  static constexpr size_t kBufferSize = 32 * 1024;
  DirReader(int fd, char* buffer, size_t size = kBufferSize) : fd_(fd), buf_(buffer), size_(size) {}

  // False at the end, or on a read error (error() is then the errno). `name` is NUL-terminated
  // and valid until the next call; `d_type` is the DT_* value (DT_UNKNOWN: stat to learn it).
  bool next(std::string_view& name, unsigned char& d_type) {
    for (;;) {
      if (pos_ >= len_) {
        if (eof_) return false;
        ssize_t n = getdents64(fd_, buf_, size_);
        if (n <= 0) {
          eof_ = true;
          if (n < 0) error_ = errno ? errno : EIO;
          return false;
        }
        len_ = static_cast<size_t>(n);
        pos_ = 0;
      }
      auto* d = reinterpret_cast<struct dirent64*>(buf_ + pos_);
      pos_ += d->d_reclen;
      const char* n = d->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      name = std::string_view(n);
      d_type = d->d_type;
      ino_ = d->d_ino;
      return true;
    }
  }
  int error() const { return error_; }
  // The inode number the directory gives for the last entry (for a mount point, the inode
  // under it, not the mounted root's).
  uint64_t ino() const { return ino_; }

 private:
  int fd_;
  char* buf_;
  size_t size_;
  size_t pos_ = 0;
  size_t len_ = 0;
  int error_ = 0;
  bool eof_ = false;
  uint64_t ino_ = 0;
};

// An open directory with its own descriptor and buffer, read from its first entry.
class Directory {
 public:
  // Opens `path` for reading, following a link there; is_open() tells whether it could be
  // (open_error() is then the errno).
  explicit Directory(const std::string& path);
  // Takes over an open directory descriptor (-1 gives a directory that is not open, with the
  // errno of the failed open kept).
  explicit Directory(UniqueFd fd);
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  bool is_open() const { return fd_.valid(); }
  int open_error() const { return open_error_; }
  // The descriptor, for the *at() calls on the entries' names.
  int fd() const { return fd_.get(); }

  bool next(std::string_view& name, unsigned char& d_type) { return is_open() && reader_.next(name, d_type); }
  int error() const { return reader_.error(); }
  uint64_t ino() const { return reader_.ino(); }

 private:
  UniqueFd fd_;
  int open_error_ = 0;
  std::unique_ptr<char[]> buffer_;
  DirReader reader_;
};

// Opens a directory below `dirfd` for reading without following a link at `name`.
int open_dir_nofollow(int dirfd, const char* name);

// The names in `path` in the order the listing yields them, "." and ".." left out; empty when
// the directory cannot be listed.
std::vector<std::string> list_names(const std::string& path);

// The names in the held directory `dir_fd`, read through a descriptor of its own (so the listing
// starts at the first entry whatever was read through `dir_fd` before); "." and ".." left out.
std::vector<std::string> list_names_at(int dir_fd);

}  // namespace velmora::platform
