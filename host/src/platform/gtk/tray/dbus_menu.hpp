#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/tray.hpp"
#include "support/result.hpp"

namespace tovira::platform::gtk {

// A tray menu exported over D-Bus with the DBusMenu protocol (com.canonical.dbusmenu), for
// StatusNotifierItem hosts to draw. Items are numbered 1… in menu order under the root 0.
// Main thread only; calls arrive on the main context of the thread that exported it.
class DbusMenu {
 public:
  using ItemHandler = std::function<void(const std::string& item_id)>;

  static Result<std::unique_ptr<DbusMenu>> export_on(GDBusConnection* bus, std::string path,
                                                     TrayMenu menu, ItemHandler on_item);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // A new layout revision; hosts are told with LayoutUpdated.
  void set_menu(TrayMenu menu);
  const std::string& path() const { return path_; }

  // Handlers of the D-Bus object; public for the C callbacks only.
  void on_method(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* property(const char* name) const;

 private:
  DbusMenu(GDBusConnection* bus, std::string path, TrayMenu menu, ItemHandler on_item);

  GVariant* layout(int parent, int depth, const std::vector<std::string>& names) const;
  GVariant* properties_of(int id, const std::vector<std::string>& names) const;
  bool known(int id) const;
  // Runs the item's handler for a "clicked" event; false when the id is unknown.
  bool event(int id, const char* event_id);

  GObjectRef<GDBusConnection> bus_;
  std::string path_;
  TrayMenu menu_;
  ItemHandler on_item_;
  guint32 revision_ = 1;
  guint registration_ = 0;
};

// "_" is the protocol's mnemonic marker; a literal one is written twice.
std::string dbusmenu_label(std::string_view text);

}  // namespace tovira::platform::gtk
