#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/tray/dbus_menu.hpp"
#include "platform/gtk/tray/shown_tray_icon.hpp"
#include "platform/gtk/tray/tray_menu_widget.hpp"
#include "support/result.hpp"

namespace tovira::platform::gtk {

inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";

// The session bus when one runs; never starts one (a bus started for us has no tray host).
GObjectRef<GDBusConnection> running_session_bus();

// Whether a StatusNotifierWatcher runs on `bus` and says a host shows its items.
bool status_notifier_host_present(GDBusConnection* bus);

// A tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem at /StatusNotifierItem)
// with its menu over DBusMenu at /MenuBar, registered with the watcher under a bus name of
// its own. Activate is the primary click; ContextMenu opens the menu at the pointer.
class StatusNotifierItem : public ShownTrayIcon {
 public:
  static Result<std::unique_ptr<StatusNotifierItem>> create(GDBusConnection* bus, TraySpec spec);
  ~StatusNotifierItem() override;

  void set_menu(const TrayMenu& menu) override;
  const std::string& bus_name() const { return bus_name_; }

  // Handlers of the D-Bus object and the watcher's name; public for the C callbacks only.
  void on_method(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* property(const char* name) const;
  void on_watcher_appeared(const char* owner);

 private:
  StatusNotifierItem(GDBusConnection* bus, TraySpec spec);
  Status export_objects();
  Status register_with_watcher();
  void icon_event(PointerButton button);

  GObjectRef<GDBusConnection> bus_;
  TraySpec spec_;
  PopupMenu::ItemHandler on_item_;
  std::unique_ptr<DbusMenu> menu_;
  std::unique_ptr<PopupMenu> popup_;
  GVariant* pixmaps_ = nullptr;  // a(iiay), owned
  std::string bus_name_;
  std::string watcher_owner_;  // the watcher instance this item is registered with
  guint registration_ = 0;
  guint name_watch_ = 0;
};

}  // namespace tovira::platform::gtk
