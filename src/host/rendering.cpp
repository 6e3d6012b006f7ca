#include "host/rendering.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstring>

namespace velmora::host {

bool lacks_gpu_render_node(const std::string& dri_dir) {
  DIR* dir = opendir(dri_dir.c_str());
  if (!dir) return true;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    // A node the user may not open (no "render" group) is as good as none for the engine.
    const int fd = openat(dirfd(dir), entry->d_name, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      close(fd);
      found = true;
      break;
    }
  }
  closedir(dir);
  return !found;
}

bool prefer_cpu_rendering_without_gpu(const std::string& dri_dir) {
  if (g_getenv(kCpuRenderingVariable) != nullptr) return false;
  if (!lacks_gpu_render_node(dri_dir)) return false;
  g_setenv(kCpuRenderingVariable, "1", FALSE);
  return true;
}

}  // namespace velmora::host
