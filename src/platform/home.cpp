/*
 * Works out the user's folders from the environment first and the password database second, each
 * function building on the one before it, so a missing home passes down as no value.
 */
#include "platform/home.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/paths.hpp"

namespace velmora::platform {

std::optional<std::string> home_directory() {
  const char* env = std::getenv("HOME");
  if (env && *env) return std::string(env);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size, hence the fallback.
  std::vector<char> buf(static_cast<size_t>(size > 0 ? size : 16384));
  struct passwd pw {};
  struct passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
  // pw_dir points into buf and is copied before buf goes away.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

std::string home_or_default() {
  auto home = home_directory();
  return home ? *home : std::string("/home");
}

std::optional<std::string> user_data_directory() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data);
  auto home = home_directory();
  if (!home) return std::nullopt;
  return platform::join_path(*home, ".local/share");
}

std::optional<std::string> user_trash_directory() {
  auto data = user_data_directory();
  if (!data) return std::nullopt;
  return platform::join_path(*data, "Trash");
}

}  // namespace velmora::platform
