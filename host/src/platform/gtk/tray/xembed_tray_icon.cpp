/*
 * Shows a tray icon through GtkStatusIcon and turns its GTK signals into menu openings and icon
 * events. Creation stops without a tray manager; otherwise it configures a hidden icon, connects
 * the callbacks and shows it last. Button signals go through on_button to the spec's icon handler,
 * while the popup-menu signal opens the menu; chosen items come back through on_item_ to the
 * spec's menu handler. The callbacks hold a raw pointer to the object, so the destructor
 * disconnects them first.
 */
#include "platform/gtk/tray/xembed_tray_icon.hpp"

#include <optional>

#include "platform/gtk/tray/tray_image.hpp"
#include "platform/gtk/x11_support.hpp"

// GtkStatusIcon is deprecated in GTK 3 but is the XEmbed tray icon that every tray manager
// still embeds.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tovira::platform::gtk {

namespace {

constexpr int kXembedIconSize = 64;

std::optional<PointerButton> button_of(guint button) {
  switch (button) {
    case 1:
      return PointerButton::Left;
    case 2:
      return PointerButton::Middle;
    case 3:
      return PointerButton::Right;
    default:
      // Any other number, such as 8, has no PointerButton here, and on_button drops the event.
      return std::nullopt;
  }
}

gboolean on_button_event(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  static_cast<XembedTrayIcon*>(self)->on_button(event);
  return FALSE;  // the icon's own handling opens the menu on a right click
}

void on_popup(GtkStatusIcon*, guint, guint, gpointer self) {
  static_cast<XembedTrayIcon*>(self)->on_popup_menu();
}

}  // namespace

XembedTrayIcon::XembedTrayIcon(TraySpec spec) : spec_(std::move(spec)) {
  on_item_ = [this](const std::string& id) {
    if (spec_.on_menu_item) spec_.on_menu_item(id);
  };
  // The menu keeps the address of on_item_, which is declared before menu_ and so is destroyed
  // after it.
  menu_ = std::make_unique<PopupMenu>(spec_.menu, &on_item_);
}

Result<std::unique_ptr<XembedTrayIcon>> XembedTrayIcon::create(TraySpec spec) {
  if (!x11_tray_manager_present(gdk_screen_get_default()))
    return fail("no system tray is available");
  std::unique_ptr<XembedTrayIcon> tray(new XembedTrayIcon(std::move(spec)));
  // Built hidden: naming a shown icon unrealizes and docks it again.
  tray->icon_ = GTK_STATUS_ICON(g_object_new(GTK_TYPE_STATUS_ICON, "visible", FALSE, nullptr));
  GtkStatusIcon* icon = tray->icon_;
  // Trays draw icons at 16 to 48 pixels; the icon scales from a small copy on every resize.
  if (auto image = pixbuf_from_png(tray->spec_.icon_png, kXembedIconSize))
    gtk_status_icon_set_from_pixbuf(icon, image->get());
  gtk_status_icon_set_name(icon, tray->spec_.id.c_str());
  gtk_status_icon_set_title(icon, tray->spec_.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(icon, tray->spec_.tooltip.c_str());
  // The raw pointer stays valid after the return: moving the unique_ptr does not move the object.
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_button_event), tray.get());
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_button_event), tray.get());
  g_signal_connect(icon, "popup-menu", G_CALLBACK(on_popup), tray.get());
  gtk_status_icon_set_visible(icon, TRUE);
  return tray;
}

XembedTrayIcon::~XembedTrayIcon() {
  if (icon_) {
    g_signal_handlers_disconnect_by_data(icon_, this);
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
  }
}

void XembedTrayIcon::set_menu(const TrayMenu& menu) {
  spec_.menu = menu;
  // The new menu is built before the old one is destroyed; both use the same on_item_.
  menu_ = std::make_unique<PopupMenu>(spec_.menu, &on_item_);
}

void XembedTrayIcon::on_button(const GdkEventButton* event) {
  auto button = button_of(event->button);
  if (!button || !spec_.on_icon_event) return;
  using Kind = TrayIconEvent::Kind;
  // GDK sends a double click as press, release, press, 2BUTTON_PRESS, release, so the handler gets
  // Click down, Click up, Click down, DoubleClick, Click up. A triple press falls to the default
  // and is not reported.
  switch (event->type) {
    case GDK_BUTTON_PRESS:
      if (*button == PointerButton::Left && spec_.menu_on_left_click) menu_->popup_at_pointer();
      return spec_.on_icon_event({Kind::Click, *button, true});
    case GDK_2BUTTON_PRESS:
      return spec_.on_icon_event({Kind::DoubleClick, *button, false});
    case GDK_BUTTON_RELEASE:
      return spec_.on_icon_event({Kind::Click, *button, false});
    default:
      return;
  }
}

std::optional<GdkRectangle> XembedTrayIcon::embedded_area() const {
  GdkRectangle area{};
  if (!icon_ || !gtk_status_icon_is_embedded(icon_)) return std::nullopt;
  if (!gtk_status_icon_get_geometry(icon_, nullptr, &area, nullptr)) return std::nullopt;
  return area;
}

void XembedTrayIcon::on_popup_menu() {
  menu_->popup_at_pointer();
}

}  // namespace tovira::platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
