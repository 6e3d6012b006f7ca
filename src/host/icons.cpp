#include "host/icons.hpp"

#include <gio/gio.h>

namespace velmora::host {

namespace {

RgbaImage image_of(GdkPixbuf* pixbuf) {
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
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

}  // namespace

Result<RgbaImage> decode_png(const unsigned char* data, std::size_t length) {
  GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(length), nullptr);
  GError* error = nullptr;
  GdkPixbuf* decoded = gdk_pixbuf_new_from_stream(stream, nullptr, &error);
  g_object_unref(stream);
  if (!decoded) {
    std::string reason = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("icon cannot be decoded: " + reason);
  }
  RgbaImage image = image_of(decoded);
  g_object_unref(decoded);
  return image;
}

Result<std::vector<RgbaImage>> application_icons() {
  std::vector<RgbaImage> embedded;
  for (std::size_t i = 0; i < kEmbeddedIconCount; ++i) {
    const EmbeddedPng& file = kEmbeddedIcons[i];
    auto decoded = decode_png(file.data, file.length);
    if (!decoded) return fail(decoded.error());
    if (decoded->width != file.size || decoded->height != file.size)
      return fail("the embedded " + std::to_string(file.size) + " pixel icon is " +
                  std::to_string(decoded->width) + "x" + std::to_string(decoded->height));
    embedded.push_back(std::move(*decoded));
  }
  std::vector<RgbaImage> icons;
  for (int size : kIconSizes) {
    std::size_t source = 0;
    while (source < embedded.size() && embedded[source].width < size) ++source;
    if (source == embedded.size())
      return fail("no embedded icon of " + std::to_string(size) + " pixels or more");
    if (embedded[source].width == size) {
      icons.push_back(embedded[source]);
      continue;
    }
    GdkPixbuf* large = pixbuf_from(embedded[source]);
    GdkPixbuf* scaled = large ? gdk_pixbuf_scale_simple(large, size, size, GDK_INTERP_HYPER) : nullptr;
    if (large) g_object_unref(large);
    if (!scaled) return fail("the icon cannot be scaled to " + std::to_string(size) + " pixels");
    icons.push_back(image_of(scaled));
    g_object_unref(scaled);
  }
  return icons;
}

GdkPixbuf* pixbuf_from(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
    return nullptr;
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                image.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

std::optional<std::string> encode_png(const RgbaImage& image) {
  GdkPixbuf* pixbuf = pixbuf_from(image);
  if (!pixbuf) return std::nullopt;
  gchar* buffer = nullptr;
  gsize length = 0;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  if (!saved) return std::nullopt;
  std::string png(buffer, length);
  g_free(buffer);
  return png;
}

}  // namespace velmora::host
