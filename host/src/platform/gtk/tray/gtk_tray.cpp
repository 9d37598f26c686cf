/*
 * Chooses one of two tray mechanisms when the icon is created, then owns the icon and the bus
 * connection behind it. create() goes through show(), which tries the session bus first and falls
 * back to XEmbed, carrying the first refusal into the final error if both fail. set_menu() and
 * exists() can run off the main thread, so shared state is read under mutex_ and menu changes are
 * posted to the main queue. remove() takes everything down again.
 */
#include "platform/gtk/tray/gtk_tray.hpp"

#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/tray/status_notifier_item.hpp"
#include "platform/gtk/tray/xembed_tray_icon.hpp"

namespace tovira::platform::gtk {

namespace {

// Flushing first sends messages still queued, such as the ReleaseName that a StatusNotifierItem
// issues without waiting as it is destroyed.
void close_bus(GObjectRef<GDBusConnection>& bus) {
  if (!bus) return;
  g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  bus = {};
}

}  // namespace

GtkTray::~GtkTray() {
  remove();
}

Result<std::shared_ptr<ShownTrayIcon>> GtkTray::show(const TraySpec& spec) {
  std::string refused;
  bus_ = running_session_bus();
  if (bus_ && status_notifier_host_present(bus_.get())) {
    auto item = StatusNotifierItem::create(bus_.get(), spec);
    if (item) {
      std::lock_guard lock(mutex_);
      kind_ = TrayKind::StatusNotifier;
      bus_name_ = (*item)->bus_name();
      return std::shared_ptr<ShownTrayIcon>(std::move(*item));
    }
    refused = item.error() + "; ";
  }
  close_bus(bus_);
  auto icon = XembedTrayIcon::create(spec);
  if (!icon) return fail(refused + icon.error());
  std::lock_guard lock(mutex_);
  kind_ = TrayKind::Xembed;
  return std::shared_ptr<ShownTrayIcon>(std::move(*icon));
}

Status GtkTray::create(TraySpec spec) {
  if (exists(spec.id) || icon_) return fail("a tray icon " + spec.id + " already exists");
  auto shown = show(spec);
  if (!shown) {
    remove();
    return fail(shown.error());
  }
  std::lock_guard lock(mutex_);
  icon_ = std::move(*shown);
  id_ = spec.id;
  return {};
}

bool GtkTray::exists(std::string_view id) const {
  std::lock_guard lock(mutex_);
  return kind_.has_value() && id_ == id;
}

Status GtkTray::set_menu(std::string_view id, TrayMenu menu) {
  if (!exists(id)) return fail("no tray icon " + std::string(id));
  std::weak_ptr<ShownTrayIcon> target;
  {
    std::lock_guard lock(mutex_);
    target = icon_;
  }
  // Only a weak reference travels with the task, so an icon removed before the queue gets to it is
  // not kept alive and the menu is dropped.
  main_->post([target, menu = std::move(menu)] {
    if (auto icon = target.lock()) icon->set_menu(menu);
  });
  return {};
}

void GtkTray::remove() {
  std::shared_ptr<ShownTrayIcon> icon;
  {
    std::lock_guard lock(mutex_);
    // Moved out under the lock but destroyed after it, so other threads do not wait on the
    // teardown.
    icon = std::move(icon_);
    kind_.reset();
    id_.clear();
    bus_name_.clear();
  }
  icon.reset();  // unexported while the bus is still open
  close_bus(bus_);
}

std::optional<TrayKind> GtkTray::kind() const {
  std::lock_guard lock(mutex_);
  return kind_;
}

std::string GtkTray::bus_name() const {
  std::lock_guard lock(mutex_);
  return bus_name_;
}

}  // namespace tovira::platform::gtk

namespace tovira::platform::gtk {

std::optional<GdkRectangle> GtkTray::embedded_area() const {
  auto* xembed = dynamic_cast<XembedTrayIcon*>(icon_.get());
  if (!xembed) return std::nullopt;
  return xembed->embedded_area();
}

}  // namespace tovira::platform::gtk
