/*
 * Reads, writes and checks files for the tests with plain library calls, and can block removals
 * from a folder by a means that depends on whether the test runs as root.
 */
#include "support/files.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora::test {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

bool exists_nofollow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void write_script(const FixtureDir& fx, const std::string& rel, const std::string& body) {
  fx.write(rel, "#!/bin/sh\n" + body);
  chmod((fx / rel).c_str(), 0755);
}

bool lock_directory(const std::string& dir, bool lock) {
  // Removing an entry needs write permission on its folder, but root bypasses that check, so root
  // sets the immutable flag instead and keeps the other flags as read. Where the file system has
  // no such flags the ioctl fails and the result is false. Unlock before the fixture ends: its
  // destructor only changes modes, which does not clear the flag.
  if (geteuid() != 0) return chmod(dir.c_str(), lock ? 0555 : 0755) == 0;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

}  // namespace velmora::test
