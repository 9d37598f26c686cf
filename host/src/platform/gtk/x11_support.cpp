#include "platform/gtk/x11_support.hpp"

#ifdef GDK_WINDOWING_X11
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
  std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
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

}  // namespace tovira::platform::gtk
