#include "host/web_data.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/bridge_message.hpp"

namespace velmora::host {

namespace {

// WebKit's first writes into a fresh folder are databases of some pages each: a folder that cannot
// take this much cannot take them.
constexpr std::size_t kProbeBytes = 64 * 1024;

bool write_all(int fd, std::size_t bytes) {
  static const std::array<char, 4096> zeros{};
  while (bytes > 0) {
    const ssize_t wrote = ::write(fd, zeros.data(), std::min(bytes, zeros.size()));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Makes the folder (mode 0700) and every missing parent; true when it is a folder now.
bool make_folder(const std::string& folder) { return g_mkdir_with_parents(folder.c_str(), 0700) == 0; }

}  // namespace

bool folder_takes_data(const std::string& folder) {
  if (!make_folder(folder)) return false;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  bool ok = false;
  // A file without a name where the file system allows it, so nothing is left if we stop midway.
  int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  std::string name;
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    name = ".velmora-space-" + core::bridge::new_token().substr(0, 16);
    fd = ::openat(dir, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd >= 0) {
    ok = write_all(fd, kProbeBytes);
    ::close(fd);
    if (!name.empty()) ::unlinkat(dir, name.c_str(), 0);
  }
  ::close(dir);
  return ok;
}

const std::string& proxy_to_nowhere() {
  static const std::string address = [] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::string();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    // Bound and never listened on: a connection to it is refused at once, and no other program
    // can take the port while we hold it. The socket stays open for the life of the process.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
      ::close(fd);
      return std::string();
    }
    return "http://127.0.0.1:" + std::to_string(ntohs(local.sin_port));
  }();
  return address;
}

WebKitWebsiteDataManager* offline_data_manager(const std::string& identifier) {
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  const bool cache_full = !folder_takes_data(cache_dir);
  const bool ephemeral = cache_full || !folder_takes_data(data_dir);
  // The GL driver's shader cache lives in the same cache folder and is written through a mapping:
  // on a full disk the web process dies of SIGBUS there. Set before any web process starts (they
  // inherit it), and while no thread of ours reads the environment.
  if (cache_full) g_setenv("MESA_SHADER_CACHE_DISABLE", "true", TRUE);
  WebKitWebsiteDataManager* data =
      ephemeral ? webkit_website_data_manager_new_ephemeral()
                : webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir,
                                                  nullptr);
  g_free(data_dir);
  g_free(cache_dir);

  // With no port to point at, a proxy on port 1 (a port below 1024 no unprivileged program can
  // serve) still resolves nothing.
  const std::string& proxy = proxy_to_nowhere();
  WebKitNetworkProxySettings* settings =
      webkit_network_proxy_settings_new(proxy.empty() ? "http://127.0.0.1:1" : proxy.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
  return data;
}

}  // namespace velmora::host
