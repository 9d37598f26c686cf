#pragma once

#include <gdk/gdk.h>

#include <memory>

#include "platform/gtk/portal_shortcuts.hpp"
#include "platform/services.hpp"

namespace tovira::platform::gtk {

enum class ShortcutRoute { KeyGrabs, Portal };

// X11 sessions grab keys themselves; anything else (Wayland) leaves keys to the compositor and
// asks the desktop portal.
ShortcutRoute shortcut_route(GdkDisplay* display);

// The global shortcuts of this session, by the route its display calls for, chosen when the
// toolkit's display is known (initialize). Main thread only.
class SessionShortcuts : public GlobalShortcuts {
 public:
  explicit SessionShortcuts(PortalShortcuts::Options portal = {}) : portal_(std::move(portal)) {}

  Status initialize() override;
  void set_handler(Handler handler) override;
  Status register_shortcut(std::string_view accelerator) override;
  Status unregister_shortcut(std::string_view accelerator) override;

  ShortcutRoute route() const { return route_; }

 private:
  PortalShortcuts::Options portal_;
  ShortcutRoute route_ = ShortcutRoute::KeyGrabs;
  std::unique_ptr<GlobalShortcuts> chosen_;
  Handler handler_;
};

}  // namespace tovira::platform::gtk
