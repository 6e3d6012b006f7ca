/*
 * Converts between PNG data, GdkPixbuf objects and the plain RgbaImage used elsewhere, and derives
 * a full set of icon sizes from a few drawn ones. Pixels coming out of a pixbuf pass through
 * image_of(), which packs them without gaps, and those going in pass through pixbuf_from(), which
 * insists on exactly that packing. Scaling and encoding both rely on this pair.
 */
#include "host/icons.hpp"

#include <gio/gio.h>

#include <algorithm>

namespace velmora::host {

namespace {

RgbaImage image_of(GdkPixbuf* pixbuf) {
  // Both branches yield a reference of our own, so the single unref at the end fits either case.
  // An image without alpha gets a fully opaque channel.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  RgbaImage image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  // Rows in a pixbuf may be longer than width * 4 bytes. Copying row by row leaves that padding
  // out; one copy of the whole block could shift every row after the first.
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
  // The stream borrows the caller's bytes without copying them, which is enough because decoding
  // finishes before this function returns.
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

Result<std::vector<RgbaImage>> icon_sizes(std::vector<RgbaImage> drawn) {
  // Each source has to be square, since it is scaled to size by size and would otherwise be
  // distorted.
  for (const RgbaImage& image : drawn)
    if (image.width != image.height || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
      return fail("a drawn icon of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                  " pixels is not a square image");
  std::sort(drawn.begin(), drawn.end(), [](const RgbaImage& a, const RgbaImage& b) { return a.width < b.width; });
  std::vector<RgbaImage> icons;
  for (int size : kIconSizes) {
    // With the sources sorted by width, the first one wide enough is the smallest that will do, so
    // icons are scaled down but never up. From drawn widths 32 and 128, a size of 48 is made from
    // the 128 one, while 256 fails. The search restarts for each size, and the result follows the
    // order of kIconSizes.
    std::size_t source = 0;
    while (source < drawn.size() && drawn[source].width < size) ++source;
    if (source == drawn.size()) return fail("no drawn icon of " + std::to_string(size) + " pixels or more");
    if (drawn[source].width == size) {
      icons.push_back(drawn[source]);
      continue;
    }
    GdkPixbuf* large = pixbuf_from(drawn[source]);
    GdkPixbuf* scaled = large ? gdk_pixbuf_scale_simple(large, size, size, GDK_INTERP_HYPER) : nullptr;
    if (large) g_object_unref(large);
    if (!scaled) return fail("the icon cannot be scaled to " + std::to_string(size) + " pixels");
    icons.push_back(image_of(scaled));
    g_object_unref(scaled);
  }
  return icons;
}

// Returns a new reference the caller must release, or null when the pixel data does not match the
// dimensions: 2 by 2 pixels need exactly 16 bytes. The pixels are copied, so the pixbuf does not
// depend on `image` afterwards.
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
  // Built with the explicit length because PNG data contains NUL bytes, at which a plain C string
  // would end.
  std::string png(buffer, length);
  g_free(buffer);
  return png;
}

}  // namespace velmora::host
