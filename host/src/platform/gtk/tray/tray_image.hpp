#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gtk/gobject_ref.hpp"
#include "support/result.hpp"

namespace tovira::platform::gtk {

// Decodes PNG bytes; with `size`, scaled down to at most size × size while decoding.
Result<GObjectRef<GdkPixbuf>> pixbuf_from_png(std::span<const std::uint8_t> png, int size = 0);

// The image scaled to size × size as ARGB32 in network byte order (StatusNotifierItem pixmaps).
std::vector<std::uint8_t> argb32_pixels(GdkPixbuf* image, int size);

}  // namespace tovira::platform::gtk
