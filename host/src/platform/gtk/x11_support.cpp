/*
 * Answers questions about an X11 session for code that may also run on other GDK backends. Each
 * function first checks that its display, screen or window belongs to X11, because the calls
 * behind it work on nothing else, and otherwise gives a neutral answer: false, GDK_CURRENT_TIME or
 * an empty optional. Builds without the X11 backend give those same answers.
 */
#include "platform/gtk/x11_support.hpp"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <string>
#endif

namespace tovira::platform::gtk {

bool is_x11_display(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  return display && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

guint32 x11_server_time(GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
  return GDK_CURRENT_TIME;
}

bool x11_tray_manager_present(GdkScreen* screen) {
#ifdef GDK_WINDOWING_X11
  if (!screen || !is_x11_display(gdk_screen_get_display(screen))) return false;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_screen_get_display(screen));
  // The selection is per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
  std::string selection =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  Atom atom = XInternAtom(display, selection.c_str(), False);
  return XGetSelectionOwner(display, atom) != 0;
#else
  (void)screen;
  return false;
#endif
}

bool x11_has_extension(GdkDisplay* display, const char* name) {
#ifdef GDK_WINDOWING_X11
  if (!is_x11_display(display)) return false;
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(GDK_DISPLAY_XDISPLAY(display), name, &opcode, &event, &error);
#else
  (void)display;
  (void)name;
  return false;
#endif
}

std::optional<bool> x11_wm_active(GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  if (!window || !GDK_IS_X11_WINDOW(window)) return std::nullopt;
  GdkScreen* screen = gdk_window_get_screen(window);
  // The root window may still carry the property of an earlier window manager, so the hint has to
  // be announced as supported before its value counts.
  if (!gdk_x11_screen_supports_net_wm_hint(screen,
                                           gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW")))
    return std::nullopt;
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(gdk_display);
  int read =
      XGetWindowProperty(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)),
                         gdk_x11_get_xatom_by_name_for_display(gdk_display, "_NET_ACTIVE_WINDOW"),
                         0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data);
  // The pop stands first so that a failed read cannot short-circuit past it and leave the trap
  // pushed.
  bool failed = gdk_x11_display_error_trap_pop(gdk_display) != 0 || read != Success;
  std::optional<bool> active;
  // A missing property reads as Success with type None and count 0, which leaves the answer empty.
  // A stored window of 0 (nothing active) gives false instead. Xlib returns format 32 items as
  // longs, so the cast to Window also holds where a long has 64 bits.
  if (!failed && type == XA_WINDOW && format == 32 && count == 1)
    active = *reinterpret_cast<Window*>(data) == GDK_WINDOW_XID(window);
  if (data) XFree(data);
  return active;
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace tovira::platform::gtk
