#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "platform/gtk/tray/shown_tray_icon.hpp"
#include "platform/gtk/tray/tray_menu_widget.hpp"
#include "support/result.hpp"

namespace tovira::platform::gtk {

// A tray icon embedded in an XEmbed system tray (GtkStatusIcon). The right button opens the
// menu; every click is reported to the icon handler, pressed and released.
class XembedTrayIcon : public ShownTrayIcon {
 public:
  // Fails when no tray manager owns the screen's system tray selection.
  static Result<std::unique_ptr<XembedTrayIcon>> create(TraySpec spec);
  ~XembedTrayIcon() override;

  void set_menu(const TrayMenu& menu) override;
  // Where the tray placed the icon; nothing until it is embedded.
  std::optional<GdkRectangle> embedded_area() const;

  // Signal handlers; public for the C callbacks only.
  void on_button(const GdkEventButton* event);
  void on_popup_menu();

 private:
  explicit XembedTrayIcon(TraySpec spec);

  TraySpec spec_;
  PopupMenu::ItemHandler on_item_;
  std::unique_ptr<PopupMenu> menu_;
  GtkStatusIcon* icon_ = nullptr;
};

}  // namespace tovira::platform::gtk
