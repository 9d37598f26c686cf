#pragma once

#include <gdk/gdk.h>

#include <optional>

namespace tovira::platform::gtk {

// Kept apart because Xlib's macros (Status, Bool, None) clash with the host's names.
bool is_x11_display(GdkDisplay* display);
// The X server's current time for `window`, or GDK_CURRENT_TIME off X11.
guint32 x11_server_time(GdkWindow* window);
// Whether a tray manager owns the system tray selection of `screen` (XEmbed tray icons).
bool x11_tray_manager_present(GdkScreen* screen);
// Whether the X server of `display` offers the extension `name`; false off X11.
bool x11_has_extension(GdkDisplay* display, const char* name);
// Whether the window manager names `window` its active window (_NET_ACTIVE_WINDOW); empty when
// it cannot tell (not X11, not realized, a window manager without the hint).
std::optional<bool> x11_wm_active(GdkWindow* window);

}  // namespace tovira::platform::gtk
