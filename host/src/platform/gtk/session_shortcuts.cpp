/*
 * Forwards shortcut calls to one backend, X11 key grabs or the desktop portal, picked from the
 * default display in initialize. Registering and unregistering fail until then, while a handler
 * may be set before or after.
 */
#include "platform/gtk/session_shortcuts.hpp"

#include "platform/gtk/x11_shortcuts.hpp"
#include "platform/gtk/x11_support.hpp"

namespace tovira::platform::gtk {

ShortcutRoute shortcut_route(GdkDisplay* display) {
  return is_x11_display(display) ? ShortcutRoute::KeyGrabs : ShortcutRoute::Portal;
}

Status SessionShortcuts::initialize() {
  route_ = shortcut_route(gdk_display_get_default());
  if (route_ == ShortcutRoute::KeyGrabs)
    chosen_ = std::make_unique<X11Shortcuts>();
  else
    chosen_ = std::make_unique<PortalShortcuts>(portal_);
  // Handed over before the backend initializes, so a handler set earlier is already in place when
  // it starts.
  chosen_->set_handler(handler_);
  return chosen_->initialize();
}

void SessionShortcuts::set_handler(Handler handler) {
  handler_ = std::move(handler);
  if (chosen_) chosen_->set_handler(handler_);
}

Status SessionShortcuts::register_shortcut(std::string_view accelerator) {
  if (!chosen_) return fail("global shortcuts are not initialized");
  return chosen_->register_shortcut(accelerator);
}

Status SessionShortcuts::unregister_shortcut(std::string_view accelerator) {
  if (!chosen_) return fail("global shortcuts are not initialized");
  return chosen_->unregister_shortcut(accelerator);
}

}  // namespace tovira::platform::gtk
