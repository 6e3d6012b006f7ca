/*
 * Opens directories for reading and collects their entry names by running a Directory to its end.
 */
#include "platform/directory.hpp"

#include <fcntl.h>

namespace velmora::platform {

// fd_ is declared first, so the later members can be built from it; an invalid descriptor with
// errno at 0 is reported as EBADF.
Directory::Directory(UniqueFd fd)
    : fd_(std::move(fd)),
      open_error_(fd_.valid() ? 0 : (errno ? errno : EBADF)),
      buffer_(fd_.valid() ? new char[DirReader::kBufferSize] : nullptr),
      reader_(fd_.get(), buffer_.get()) {}

Directory::Directory(const std::string& path)
    : Directory(UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {}

int open_dir_nofollow(int dirfd, const char* name) {
  return openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

std::vector<std::string> names_of(Directory& dir) {
  std::vector<std::string> names;
  std::string_view name;
  unsigned char type;
  while (dir.next(name, type)) names.emplace_back(name);
  return names;
}

}  // namespace

std::vector<std::string> list_names(const std::string& path) {
  Directory dir(path);
  return names_of(dir);
}

std::vector<std::string> list_names_at(int dir_fd) {
  // Opening "." gives a read position of its own, which dup() would share, and also works when
  // dir_fd is an O_PATH descriptor.
  Directory dir(UniqueFd(openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  return names_of(dir);
}

}  // namespace velmora::platform
