/*
 * Decides whether the engine draws on the CPU and can switch off one engine feature in a settings
 * object. The environment variable is the state the functions share:
 * prefer_cpu_rendering_without_gpu() may write it and rasterises_on_cpu() reads it back, so ask
 * the second only after the first has run.
 */
#include "host/rendering.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include "platform/directory.hpp"

namespace velmora::host {

bool lacks_gpu_render_node(const std::string& dri_dir) {
  for (const std::string& name : platform::list_names(dri_dir)) {
    if (!name.starts_with("renderD")) continue;
    // A node the user may not open (no "render" group) is as good as none for the engine.
    const int fd = open((dri_dir + "/" + name).c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      close(fd);
      return false;
    }
  }
  return true;
}

bool prefer_cpu_rendering_without_gpu(const std::string& dri_dir) {
  if (g_getenv(kCpuRenderingVariable) != nullptr) return false;
  if (!lacks_gpu_render_node(dri_dir)) return false;
  g_setenv(kCpuRenderingVariable, "1", FALSE);
  return true;
}

bool rasterises_on_cpu() {
  const char* value = g_getenv(kCpuRenderingVariable);
  // An empty value counts as off here, yet still stops prefer_cpu_rendering_without_gpu() from
  // writing "1" over it.
  return value != nullptr && *value != '\0' && g_strcmp0(value, "0") != 0;
}

bool draw_scrolled_areas_in_page(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool found = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), kCompositedScrolling) != 0) continue;
    // The list owns the feature, so it is used before the list is released.
    webkit_settings_set_feature_enabled(settings, feature, FALSE);
    found = true;
  }
  webkit_feature_list_unref(features);
  return found;
}

}  // namespace velmora::host
