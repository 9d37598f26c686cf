/*
 * Turns PNG bytes into a pixbuf, and a pixbuf into the raw square pixels that tray hosts take over
 * D-Bus. Decoding reports failures as messages, while the pixel conversion signals them with an
 * empty vector.
 */
#include "platform/gtk/tray/tray_image.hpp"

#include <algorithm>

namespace tovira::platform::gtk {

Result<GObjectRef<GdkPixbuf>> pixbuf_from_png(std::span<const std::uint8_t> png, int size) {
  if (png.empty()) return fail("no image");
  GObjectRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return fail("no PNG loader");
  if (size > 0)
    g_signal_connect(
        loader.get(), "size-prepared",
        G_CALLBACK(+[](GdkPixbufLoader* self, gint width, gint height, gpointer limit) {
          int most = GPOINTER_TO_INT(limit);
          int longest = std::max(width, height);
          // Keeps the proportions and never enlarges: with a limit of 64, 256×128 becomes 64×32. A
          // 1000×4 strip would round down to a height of 0, hence the minimum of 1.
          if (longest > most)
            gdk_pixbuf_loader_set_size(self, std::max(1, width * most / longest),
                                       std::max(1, height * most / longest));
        }),
        GINT_TO_POINTER(size));
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error) &&
            gdk_pixbuf_loader_close(loader.get(), &error);
  if (!ok) {
    std::string message = error ? error->message : "the image cannot be read";
    if (error) g_error_free(error);
    // A loader must be closed before its last reference goes, or GdkPixbuf warns; closing it twice
    // is harmless.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return fail(message);
  }
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!image) return fail("the image cannot be read");
  // The loader owns the image, so it needs a reference of its own to outlive it.
  return GObjectRef<GdkPixbuf>::ref(image);
}

std::vector<std::uint8_t> argb32_pixels(GdkPixbuf* image, int size) {
  GObjectRef<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(image, size, size, GDK_INTERP_BILINEAR));
  if (!scaled) return {};
  // Guarantees four bytes per pixel, which the x * 4 step below relies on; existing alpha is kept.
  GObjectRef<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(scaled.get(), FALSE, 0, 0, 0));
  if (!rgba) return {};
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int y = 0; y < size; ++y) {
    // Rows can be padded, so they are stepped by stride, not by size * 4.
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < size; ++x) {
      const guchar* p = row + x * 4;  // R G B A
      out.insert(out.end(), {p[3], p[0], p[1], p[2]});
    }
  }
  return out;
}

}  // namespace tovira::platform::gtk
