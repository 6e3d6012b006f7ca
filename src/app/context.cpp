#include "app/context.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

namespace velmora {

using host::AppContext;
using host::RgbaImage;
using host::WindowSettings;

// icons/32x32.png, compiled in by the build.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

namespace {

RgbaImage decode_window_icon() {
  GInputStream* stream = g_memory_input_stream_new_from_data(kWindowIconPng, kWindowIconPngSize, nullptr);
  GError* error = nullptr;
  GdkPixbuf* decoded = gdk_pixbuf_new_from_stream(stream, nullptr, &error);
  g_object_unref(stream);
  if (!decoded) {
    std::string reason = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("window icon cannot be decoded: " + reason);
  }
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  g_object_unref(decoded);
  RgbaImage image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  image.pixels.reserve(static_cast<size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y)
    image.pixels.insert(image.pixels.end(), pixels + y * stride, pixels + y * stride + image.width * 4);
  g_object_unref(rgba);
  return image;
}

WindowSettings main_window() {
  WindowSettings w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Velmora";
  w.width = 1280;
  w.height = 840;
  w.min_width = 960;
  w.min_height = 640;
  return w;  // every other key keeps its default
}

}  // namespace

AppContext build_context() {
  AppContext context;
  context.identity = host::Identity{"Velmora", "com.velmora.utility"};
  context.windows.push_back(main_window());
  context.default_window_icon = decode_window_icon();
  context.assets = embedded_assets();
  return context;
}

}  // namespace velmora
