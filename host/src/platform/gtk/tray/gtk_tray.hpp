#pragma once

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/tray/shown_tray_icon.hpp"
#include "support/result.hpp"

namespace tovira::platform::gtk {

enum class TrayKind { StatusNotifier, Xembed };

// The application's tray icon: a StatusNotifierItem where a watcher with a host runs on the
// session bus, else an XEmbed icon where a tray manager owns the screen's tray selection.
class GtkTray {
 public:
  // `main`: where menu changes are carried to; the framework's queue (closed at the end).
  explicit GtkTray(std::shared_ptr<MainQueue> main = MainQueue::create())
      : main_(std::move(main)) {}
  ~GtkTray();
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  // Main thread. One icon per application.
  Status create(TraySpec spec);
  // Any thread.
  bool exists(std::string_view id) const;
  // Any thread: the new menu is carried to the main thread.
  Status set_menu(std::string_view id, TrayMenu menu);
  // Main thread: removes the icon (the application is ending).
  void remove();

  // The kind of the icon shown, for tests; nothing when there is none.
  std::optional<TrayKind> kind() const;
  // The StatusNotifierItem's bus name, for tests; empty for other kinds.
  std::string bus_name() const;
  // Where an XEmbed icon sits on the screen once a tray embedded it, for tests. Main thread.
  std::optional<GdkRectangle> embedded_area() const;

 private:
  Result<std::shared_ptr<ShownTrayIcon>> show(const TraySpec& spec);

  std::shared_ptr<MainQueue> main_;
  mutable std::mutex mutex_;  // guards the four below; the icon itself is used on main only
  std::string id_;
  std::optional<TrayKind> kind_;
  std::string bus_name_;
  std::shared_ptr<ShownTrayIcon> icon_;
  GObjectRef<GDBusConnection> bus_;  // main thread
};

}  // namespace tovira::platform::gtk
