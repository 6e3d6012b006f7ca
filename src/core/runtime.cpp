#include "core/runtime.hpp"

#include <glib.h>

#include <memory>
#include <thread>

namespace velmora::runtime {

void post_to_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void spawn_background(std::function<void()> job) {
  std::thread(std::move(job)).detach();
}

}  // namespace velmora::runtime
